// Headless Chromium for the page's tests and its screenshot: Debian's
// chromium (or the first Chromium on PATH), driven by puppeteer-core, with
// a fresh profile and nothing that would reach the network on its own.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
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

// Opens the page at PAGE (a path) in a new tab, WIDTH pixels wide, and
// waits until it is ready for files.  Counts every request the tab and its
// workers make but the page's own load, in requests (their URLs).
export async function openPage(browser, page_path, width = 1000) {
  const page = await browser.newPage();
  await page.setViewport({width, height: 900});
  const requests = [];
  const url = 'file://' + path.resolve(page_path);
  const watch = async (client) => {
    client.on('Network.requestWillBeSent', (e) => { if (e.request.url !== url) requests.push(e.request.url); });
    await client.send('Network.enable');
  };
  await watch(page._client());
  page.on('workercreated', (worker) => { watch(worker.client).catch(() => {}); });
  await page.goto(url);
  await page.waitForSelector('#names li');
  return {page, requests};
}

// Chooses the files PATHS in input#files and waits until the run has
// ended; returns its time from the page (ms, as the page measured it).
export async function chooseFiles(page, paths, timeout = 120000) {
  const input = await page.$('input#files');
  await input.uploadFile(...paths);
  await page.waitForSelector('body[data-state="done"]', {timeout});
  return Number(await page.$eval('body', (b) => b.dataset.ms));
}
