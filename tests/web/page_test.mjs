// The page in a real browser: headless Chromium opens itemkeys.html from
// file://, the tests choose files in input#files as a user would, and read
// what the page shows and what "Save LISTING.TXT" saves.  Every case also
// counts the requests the tab and its worker make: none may leave the page
// (its own file and the blob: URLs it makes of its own bytes are no
// request to anyone).  Prints the figures it measures.
//
//   ITEMKEYS_PAGE=build-web/itemkeys.html node --test tests/web/page_test.mjs
//
// ITEMKEYS_EXE, when set, is the native executable whose listing of the
// large input the page's must equal; else the module under node
// (ITEMKEYS_WASM) makes it.  ITEMKEYS_BIG_MIB sizes the large TEST.TXT
// (default 256).
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launch, openPage, chooseFiles} from './browser.mjs';
import {plantedSet, readFixture, readStored, sourceDir, writeFiles} from './fixtures.mjs';

const pagePath = path.resolve(process.env.ITEMKEYS_PAGE);
// What makes the listings the page's must equal; it runs in the inputs'
// directory, so its paths are made absolute.
const reference = process.env.ITEMKEYS_EXE ? [path.resolve(process.env.ITEMKEYS_EXE)]
  : [process.execPath, path.join(sourceDir, 'web/node_run.js'), path.resolve(process.env.ITEMKEYS_WASM)];
const bigMib = Number(process.env.ITEMKEYS_BIG_MIB || 256);
let browser, closeBrowser, scratch;
const figures = [];

before(async () => {
  ({browser, close: closeBrowser} = await launch());
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-page-'));
});

after(async () => {
  if (closeBrowser) await closeBrowser();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
  for (const line of figures) console.log(`# ${line}`);
});

// The requests in REQUESTS that leave the page: not its own file, not a
// blob: URL of its own.
const leaving = (requests) => requests.filter((url) => !url.startsWith('blob:'));

// A directory of the scratch space holding FILES (a Map); the paths of its
// files.
let dirs = 0;
function filesOnDisk(files) {
  const dir = path.join(scratch, `set${++dirs}`);
  writeFiles(dir, files);
  return [...files.keys()].map((name) => path.join(dir, name));
}

// Clicks a#save in PAGE and returns the bytes saved, as the browser saves
// a download.
async function saved(page) {
  const dir = path.join(scratch, `download${++dirs}`);
  fs.mkdirSync(dir);
  const session = await browser.target().createCDPSession();
  const done = new Promise((resolve, reject) => {
    session.on('Browser.downloadProgress', (e) => {
      if (e.state === 'completed') resolve();
      else if (e.state === 'canceled') reject(new Error('download canceled'));
    });
  });
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir, eventsEnabled: true});
  assert.equal(await page.$eval('a#save', (a) => a.getAttribute('download')), 'LISTING.TXT');
  await page.click('a#save');
  await done;
  await session.detach();
  const names = fs.readdirSync(dir);
  assert.deepEqual(names, ['LISTING.TXT']);
  return path.join(dir, 'LISTING.TXT');
}

// Opens the page, chooses FILES (a Map) and waits for the end of the run:
// {page, requests, ms, exit, messages, status}.
async function runPage(files, width) {
  const {page, requests} = await openPage(browser, pagePath, width);
  const ms = await chooseFiles(page, filesOnDisk(files));
  const exit = await page.$eval('body', (b) => b.dataset.exit);
  const messages = await page.$eval('#messages', (e) => e.textContent);
  const status = await page.$eval('#status', (e) => e.textContent);
  return {page, requests, ms, exit, messages, status};
}

// The text the page shows for the name NAME in its list of files.
const nameLine = (page, name) => page.$$eval('#names li', (items, name) =>
  items.map((i) => i.textContent).find((t) => t.startsWith(name + ':')), name);

test('the sample: the listing saved byte for byte, in time, with no request', async () => {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const r = await runPage(readFixture('examples/sample'));
    assert.equal(r.exit, '0');
    assert.equal(r.messages, '');
    assert.match(r.status, /^The listing is complete: 25,343 bytes\.$/);
    assert.deepEqual(leaving(r.requests), []);
    times.push(r.ms);
    if (i === 0) {
      const file = await saved(r.page);
      assert.ok(fs.readFileSync(file).equals(readStored('examples/sample-listing.txt')), 'LISTING.TXT differs');
      assert.equal(await nameLine(r.page, 'KEY.MfF'), 'KEY.MfF: found');
      assert.equal(await r.page.$eval('#findings', (e) => e.children.length), 0);
      assert.match(await r.page.$eval('#check-summary', (e) => e.textContent), /nothing wrong/);
    }
    await r.page.close();
  }
  times.sort((a, b) => a - b);
  figures.push(`sample: listing shown ${times[0]}-${times[times.length - 1]} ms after the files were chosen (median ${times[2]} ms, 5 runs)`);
  assert.ok(times[2] < 100, `the median time ${times[2]} ms is over 100 ms`);
});

test('a missing file: named in the list and in the message, no listing', async () => {
  const files = readFixture('examples/sample');
  files.delete('KEY.Pd');
  const r = await runPage(files);
  assert.equal(r.exit, '1');
  assert.equal(r.messages, 'itemkeys: KEY.Pd: No such file or directory\n');
  assert.equal(await nameLine(r.page, 'KEY.Pd'), 'KEY.Pd: missing');
  assert.match(r.status, /^No listing was made/);
  assert.equal(await r.page.$eval('#listing-part', (e) => e.hidden), true);
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('names in the wrong case are found, as MS-DOS finds them', async () => {
  const files = new Map([...readFixture('examples/sample')].map(([n, b]) => [n.toLowerCase(), b]));
  const r = await runPage(files);
  assert.equal(r.exit, '0');
  assert.equal(await nameLine(r.page, 'KEY.Hs'), 'KEY.Hs: found as key.hs');
  assert.ok(fs.readFileSync(await saved(r.page)).equals(readStored('examples/sample-listing.txt')));
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('two names that match ignoring case: the run fails on them', async () => {
  const files = readFixture('examples/sample');
  files.set('KEY.HS', files.get('KEY.Hs'));
  files.set('key.hs', files.get('KEY.Hs'));
  files.delete('KEY.Hs');
  const r = await runPage(files);
  assert.equal(r.exit, '1');
  assert.equal(r.messages, 'itemkeys: KEY.Hs: several files match ignoring case\n');
  assert.match(await nameLine(r.page, 'KEY.Hs'), /^KEY\.Hs: several files match ignoring case/);
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('the findings of the check, one element each, under the listing', async () => {
  const {files, findings} = plantedSet();
  const r = await runPage(files);
  assert.equal(r.exit, '0');
  assert.deepEqual(await r.page.$$eval('#findings > *', (items) => items.map((i) => i.textContent)), findings);
  assert.match(await r.page.$eval('#check-summary', (e) => e.textContent), /found 4 things/);
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('readable from 320 px wide, labelled, with a live status', async () => {
  const r = await runPage(readFixture('examples/sample'), 320);
  assert.ok(await r.page.evaluate(() => document.documentElement.scrollWidth <= 320), 'the page is wider than 320 px');
  const unlabelled = await r.page.$$eval('input', (inputs) => inputs.filter((i) => i.labels.length === 0).map((i) => i.id));
  assert.deepEqual(unlabelled, []);
  assert.equal(await r.page.$eval('#status', (e) => e.getAttribute('aria-live')), 'polite');
  assert.equal(await r.page.$eval('input#files', (e) => e.multiple), true);
  // The keyboard reaches both choosers and the save link.
  const reached = [];
  for (let i = 0; i < 8; ++i) {
    await r.page.keyboard.press('Tab');
    reached.push(await r.page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['folder', 'files', 'save']) assert.ok(reached.includes(id), `Tab does not reach #${id}: ${reached}`);
  await r.page.close();
});

// Writes a TEST.TXT of about MIB MiB into DIR: a title, then 399 items of
// words, each some 1/399 of the whole.
async function writeBigItems(dir, mib) {
  const words = [];
  for (let i = 0; words.join(' ').length < 4096; ++i) words.push('word'.slice(0, 1 + (i * 7) % 4) + (i % 10));
  const chunk = Buffer.from(words.join(' ') + ' ');
  const perItem = Math.ceil((mib * 1024 * 1024) / 399 / chunk.length);
  const out = fs.createWriteStream(path.join(dir, 'TEST.TXT'));
  const write = (b) => (out.write(b) ? Promise.resolve() : new Promise((r) => out.once('drain', r)));
  await write('A large invented questionnaire\r\n');
  for (let k = 1; k <= 399; ++k) {
    await write(`${k}. `);
    for (let i = 0; i < perItem; ++i) await write(chunk);
    await write('end.\r\n');
  }
  await new Promise((resolve) => out.end(resolve));
}

// The SHA-256 of what COMMAND (an array) writes, run in DIR.
function outputHash(command, dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1), {cwd: dir, stdio: ['ignore', 'pipe', 'inherit']});
    const hash = crypto.createHash('sha256');
    child.stdout.on('data', (d) => hash.update(d));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(hash.digest('hex')) : reject(new Error(`${command[0]}: status ${code}`))));
  });
}

const fileHash = (file) => new Promise((resolve, reject) => {
  const hash = crypto.createHash('sha256');
  fs.createReadStream(file).on('data', (d) => hash.update(d)).on('end', () => resolve(hash.digest('hex'))).on('error', reject);
});

// Whitespace that changes at every byte over more than two of the tool's
// blocks, before an item's last word: the tool reads it again from the
// file, which the page serves by a slice from where the run began.
test('whitespace read again from the file, across blocks, listed whole', async () => {
  const dir = path.join(scratch, 'blanks');
  const files = readFixture('examples/sample');
  files.set('TEST.TXT', Buffer.from('Title\r\n1. a' + ' \t'.repeat(300 * 1024) + 'b\r\n2. c\r\n'));
  writeFiles(dir, files);
  const want = await outputHash(reference, dir);
  const {page, requests} = await openPage(browser, pagePath);
  await chooseFiles(page, [...files.keys()].map((name) => path.join(dir, name)));
  assert.equal(await page.$eval('body', (b) => b.dataset.exit), '0');
  assert.equal(await fileHash(await saved(page)), want, 'the saved listing differs from the reference');
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test(`a ${bigMib} MiB TEST.TXT: progress shown, the listing right, the heap nearly flat`, {timeout: 600000}, async () => {
  const dir = path.join(scratch, 'big');
  const files = readFixture('examples/sample');
  files.delete('TEST.TXT');
  writeFiles(dir, files);
  await writeBigItems(dir, bigMib);
  const size = fs.statSync(path.join(dir, 'TEST.TXT')).size;
  const want = outputHash(reference, dir);

  const {page, requests} = await openPage(browser, pagePath);
  // Watch the bar, and sample the heaps of the page and of its worker.
  await page.evaluate(() => {
    window.progressSeen = 0;
    new MutationObserver(() => {
      const bar = document.getElementById('progress');
      if (!bar.hidden) window.progressSeen = Math.max(window.progressSeen, bar.value);
    }).observe(document.getElementById('progress'), {attributes: true});
  });
  const heap = async () => (await page.metrics()).JSHeapUsedSize;
  const worker = page.workers()[0];
  const workerHeap = async () => (await worker.client.send('Runtime.getHeapUsage')).usedSize;
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 200)));
  const base = {page: await heap(), worker: await workerHeap()};
  let peak = {...base};
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      try {
        peak = {page: Math.max(peak.page, await heap()), worker: Math.max(peak.worker, await workerHeap())};
      } catch {}
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  const input = await page.$('input#files');
  const started = Date.now();
  await input.uploadFile(...fs.readdirSync(dir).map((n) => path.join(dir, n)));
  await page.waitForSelector('body[data-state="done"]', {timeout: 600000});
  const seconds = (Date.now() - started) / 1000;
  sampling = false;
  await sampler;

  assert.equal(await page.$eval('body', (b) => b.dataset.exit), '0');
  assert.ok(await page.evaluate(() => window.progressSeen) > 0, 'no progress was shown');
  assert.equal(await page.$eval('#more', (e) => e.hidden), false);
  const shown = await page.$eval('#listing', (e) => e.textContent.length);
  assert.ok(shown > 200 * 1024 && shown <= 256 * 1024, `${shown} characters of the listing shown`);
  const file = await saved(page);
  assert.equal(await fileHash(file), await want, 'the saved listing differs from the reference');
  const growth = (peak.page - base.page) + (peak.worker - base.worker);
  figures.push(`${bigMib} MiB TEST.TXT (${size} bytes): done in ${seconds.toFixed(1)} s; JS heap growth ` +
    `${(growth / 1048576).toFixed(1)} MiB (page ${((peak.page - base.page) / 1048576).toFixed(1)}, ` +
    `worker ${((peak.worker - base.worker) / 1048576).toFixed(1)}); listing ${fs.statSync(file).size} bytes`);
  assert.ok(growth < 32 * 1048576, `the JS heap grew by ${growth} bytes`);
  assert.deepEqual(leaving(requests), []);
  figures.push(`requests leaving the page, in every case: 0`);
  await page.close();
});
