// A headless browser for the page's tests and its screenshots, driven by
// puppeteer-core with a fresh profile and nothing that would reach the
// network on its own: ITEMKEYS_BROWSER names the engine, chromium (the
// default: Debian's chromium, or the first Chromium on PATH, over the
// DevTools protocol) or firefox (Debian's firefox-esr, or FIREFOX, over
// WebDriver BiDi); axe-core's audit of the page.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const engine = process.env.ITEMKEYS_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(engine)) {
  throw new Error(`ITEMKEYS_BROWSER is ${engine}: chromium or firefox`);
}

// The first of NAMES on PATH, else null.
function onPath(names) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  return null;
}

function firefoxPath() {
  const found = process.env.FIREFOX || onPath(['firefox-esr', 'firefox']);
  if (!found) throw new Error('no Firefox found: apt-get install firefox-esr, or set FIREFOX');
  return found;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  const found = onPath(['chromium', 'chromium-browser']);
  if (found) return found;
  throw new Error('no Chromium found: apt-get install chromium, or set CHROMIUM');
}

// Firefox in the colour scheme SCHEME, its downloads into DOWNLOADS: the
// scheme is a preference of the whole browser, as WebDriver BiDi has no
// emulation of it.
const firefox = (scheme, downloads) => puppeteer.launch({
  browser: 'firefox', executablePath: firefoxPath(), headless: true,
  extraPrefsFirefox: {
    'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
    'browser.download.dir': downloads, 'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.start_downloads_in_tmp_dir': false,
  },
});

// Starts the engine; its profiles and downloads go in a fresh directory,
// removed by close().  Returns {browser, close}: browser.newPage(scheme)
// opens a tab in the colour scheme SCHEME, browser.downloads is where a
// saved file lands (Firefox), browser.engine the engine's name.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `itemkeys-${engine}-`));
  if (engine === 'firefox') {
    const downloads = path.join(profile, 'downloads');
    fs.mkdirSync(downloads);
    const started = {};
    const schemed = (scheme) => (started[scheme] ||= firefox(scheme, downloads));
    const browser = {
      engine, downloads,
      async newPage(scheme = 'light') { return (await schemed(scheme)).newPage(); },
    };
    const close = async () => {
      for (const b of Object.values(started)) await (await b).close();
      fs.rmSync(profile, {recursive: true, force: true});
    };
    return {browser, close};
  }
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-gpu', '--disable-quic', '--disable-default-apps',
    '--disable-features=Translate,OptimizationHints,MediaRouter',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const chromium = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args});
  const browser = {
    engine, chromium,
    async newPage(scheme = 'light') {
      const page = await chromium.newPage();
      await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
      return page;
    },
  };
  const close = async () => {
    await chromium.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Opens the page at PAGE (a path) in a new tab of WIDTH x HEIGHT pixels, in
// the colour scheme SCHEME ('light' or 'dark'), and waits until it is
// ready for files.  Counts every request the tab and its workers make but
// the page's own load, in requests (their URLs): through the DevTools
// protocol in Chromium, through WebDriver BiDi's in Firefox.
export async function openPage(browser, page_path, width = 1000, scheme = 'light', height = 900) {
  const page = await browser.newPage(scheme);
  await page.setViewport({width, height});
  const requests = [];
  const url = 'file://' + path.resolve(page_path);
  if (engine === 'firefox') {
    page.on('request', (r) => { if (r.url() !== url) requests.push(r.url()); });
    await page.goto(url);
    await page.waitForSelector('#names li');
    return {page, requests};
  }
  const watch = async (client) => {
    client.on('Network.requestWillBeSent', (e) => {
      if (e.request.url !== url) requests.push(e.request.url);
    });
    await client.send('Network.enable');
  };
  await watch(page._client());
  page.on('workercreated', (worker) => { watch(worker.client).catch(() => {}); });
  await page.goto(url);
  await page.waitForSelector('#names li');
  return {page, requests};
}

// Runs ACT (async) in PAGE and waits until the run it starts has ended;
// returns the run's time from the page (ms, as the page measured it).
export async function awaitRun(page, act, timeout = 120000) {
  const before = Number(await page.$eval('body', (b) => b.dataset.run || 0));
  await act();
  await page.waitForSelector(`body[data-state="done"][data-run="${before + 1}"]`, {timeout});
  return Number(await page.$eval('body', (b) => b.dataset.ms));
}

// Chooses the files PATHS in input#files and waits until the run has
// ended; returns its time, as awaitRun.
export async function chooseFiles(page, paths, timeout = 120000) {
  const input = await page.$('input#files');
  return awaitRun(page, () => input.uploadFile(...paths), timeout);
}

// The violations that axe-core finds in PAGE as it stands, injected from
// node_modules (the page itself fetches nothing): [{id, nodes}].
const axeSource =
  fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export async function audit(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => ({
      id: v.id,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`),
    })));
}

// Clicks the link SELECTOR in PAGE, which saves NAME, and returns the path
// of the file the browser saved, alone in a fresh directory under DIR.
export async function saveLink(browser, page, selector, name, dir) {
  fs.mkdirSync(dir);
  if (engine === 'firefox') {
    const landed = path.join(browser.downloads, name);
    fs.rmSync(landed, {force: true});
    await page.click(selector);
    // Firefox makes NAME empty and writes NAME.part, then renames it NAME:
    // saved once NAME has bytes, no NAME.part and the same size twice.
    const size = () => (fs.existsSync(landed + '.part') || !fs.existsSync(landed) ? 0
      : fs.statSync(landed).size);
    for (let waited = 0, last = 0; !(last && size() === last); waited += 100) {
      if (waited > 120000) throw new Error(`${name} was not saved`);
      last = size();
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    fs.renameSync(landed, path.join(dir, name));
    return path.join(dir, name);
  }
  const session = await browser.chromium.target().createCDPSession();
  const done = new Promise((resolve, reject) => {
    session.on('Browser.downloadProgress', (e) => {
      if (e.state === 'completed') resolve();
      else if (e.state === 'canceled') reject(new Error('download canceled'));
    });
  });
  await session.send('Browser.setDownloadBehavior',
    {behavior: 'allow', downloadPath: dir, eventsEnabled: true});
  await page.click(selector);
  await done;
  await session.detach();
  return path.join(dir, name);
}

// Samples the JS heaps of PAGE and of its worker every 50 ms until stop(),
// which gives their growth over the heaps at the start (bytes) and the
// samples taken and failed (a sample can fail while the worker is busy).
// Chromium alone tells its heaps: elsewhere null.
export async function sampleHeaps(page) {
  if (engine !== 'chromium') return null;
  const heap = async () => (await page.metrics()).JSHeapUsedSize;
  const worker = page.workers()[0];
  const workerHeap = async () => (await worker.client.send('Runtime.getHeapUsage')).usedSize;
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
  const base = {page: await heap(), worker: await workerHeap()};
  const peak = {...base};
  const samples = {taken: 0, failed: 0};
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      try {
        const [p, w] = [await heap(), await workerHeap()];
        peak.page = Math.max(peak.page, p);
        peak.worker = Math.max(peak.worker, w);
        ++samples.taken;
      } catch {
        ++samples.failed;
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  return {
    async stop() {
      sampling = false;
      await sampler;
      return {page: peak.page - base.page, worker: peak.worker - base.worker, ...samples};
    },
  };
}
