// Headless Chromium for the page's tests and its screenshots: Debian's
// chromium (or the first Chromium on PATH), driven by puppeteer-core, with
// a fresh profile and nothing that would reach the network on its own;
// axe-core's audit of the page.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error('no Chromium found: apt-get install chromium, or set CHROMIUM');
}

// Starts the browser; its profile goes in a fresh directory, removed by
// close().
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-chromium-'));
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-gpu', '--disable-quic', '--disable-default-apps',
    '--disable-features=Translate,OptimizationHints,MediaRouter',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args});
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// Opens the page at PAGE (a path) in a new tab of WIDTH x HEIGHT pixels, in
// the colour scheme SCHEME ('light' or 'dark'), and waits until it is
// ready for files.  Counts every request the tab and its workers make but
// the page's own load, in requests (their URLs).
export async function openPage(browser, page_path, width = 1000, scheme = 'light', height = 900) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
  const requests = [];
  const url = 'file://' + path.resolve(page_path);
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

// Samples the JS heaps of PAGE and of its worker every 50 ms until stop(),
// which gives their growth over the heaps at the start (bytes) and the
// samples taken and failed (a sample can fail while the worker is busy).
export async function sampleHeaps(page) {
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
