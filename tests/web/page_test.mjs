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

import {audit, awaitRun, chooseFiles, launch, openPage, sampleHeaps} from './browser.mjs';
import {plantedSet, readFixture, readStored, sourceDir, writeBigItems, writeFiles}
  from './fixtures.mjs';

const pagePath = path.resolve(process.env.ITEMKEYS_PAGE);
// What makes the listings the page's must equal; it runs in the inputs'
// directory, so its paths are made absolute.
const reference = process.env.ITEMKEYS_EXE ? [path.resolve(process.env.ITEMKEYS_EXE)]
  : [process.execPath, path.join(sourceDir, 'web/node_run.js'),
    path.resolve(process.env.ITEMKEYS_WASM)];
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
  await session.send('Browser.setDownloadBehavior',
    {behavior: 'allow', downloadPath: dir, eventsEnabled: true});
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
async function runPage(files, width, scheme) {
  const {page, requests} = await openPage(browser, pagePath, width, scheme);
  const ms = await chooseFiles(page, filesOnDisk(files));
  const exit = await page.$eval('body', (b) => b.dataset.exit);
  const messages = await page.$eval('#messages', (e) => e.textContent);
  const status = await page.$eval('#status', (e) => e.textContent);
  return {page, requests, ms, exit, messages, status};
}

// The text the page shows for the name NAME in its list of files.
const nameLine = (page, name) => page.$$eval('#names li', (items, name) =>
  items.map((i) => i.textContent).find((t) => t.startsWith(name + ':')), name);

// What PAGE shows of the findings: for each file its heading and, for each
// finding, [severity word, line, message and line text as shown].
const shownFindings = (page) => page.$$eval('#findings section', (groups) => groups.map((g) => [
  g.querySelector('h3').textContent,
  [...g.querySelectorAll('li')].map((li) => [li.querySelector('.severity').textContent,
    li.dataset.line, li.textContent, li.className]),
]));
const visible = (page, selector) => page.$eval(selector, (e) => e.getClientRects().length > 0);

// The rows of the key sheet as PAGE shows them: [scale, T, F, other, the
// lists one a line].
const shownScales = (page) => page.$$eval('#scales tbody tr', (rows) => rows.map((r) =>
  [...r.cells].map((c, i) => (i === 4 ? [...c.children].map((d) => d.textContent).join('\n')
    : c.textContent))));
// The same rows from the key sheet SHEET as --scales writes it.
function sheetRows(sheet) {
  return sheet.toString('latin1').split('\r\n\r\n').map((block) => {
    const [head, ...lists] = block.replace(/\r\n {4}/g, ' ').split('\r\n').filter(Boolean);
    const [, name, t, f, other] = /^(\S+): (\d+) T, (\d+) F, (\d+) other/.exec(head);
    return [name, t, f, other, lists.map((l) => l.trim()).join('\n')];
  });
}

// The planted set, with line 5 of KEY.Hy in the Windows code page and line
// 301 of TEST.TXT in UTF-8, as a user's files may be.
function plantedWithText() {
  const {files} = plantedSet();
  files.set('KEY.Hy', Buffer.concat([files.get('KEY.Hy').subarray(0, -13),
    Buffer.from('52 T caf\xe9\r\n51. T\r\n', 'latin1')]));
  files.set('TEST.TXT', Buffer.from(files.get('TEST.TXT').toString('latin1')
    .replace('301. Statement 301.', '301. Naïve – 301.'), 'utf8'));
  return files;
}
// What the page shows of it.
const plantedShown = [
  ['KEY.Hy: 1 error, 1 warning', [
    ['error', '5', 'error line 5: no "." after the item number; the line is not read52 T café',
      'error'],
    ['warning', '6', 'warning line 6: item 51 again: answer "T" replaces "F" from line 251. T',
      'warning']]],
  ['TEST.TXT: 2 errors', [
    ['error', '301', 'error line 301: item 300 begins with "301"; ' +
      'items are counted by position, so it gets ' +
      'the keys of item 300301. Naïve – 301.', 'error'],
    ['error', '0', 'error: only 398 item lines; item 399 is not listed', 'error']]],
];

test('the start: the fifteen names not chosen yet, nothing else claimed', async () => {
  const {page, requests} = await openPage(browser, pagePath);
  const names = await page.$$eval('#names li',
    (items) => items.map((i) => [i.textContent, i.className]));
  assert.equal(names.length, 15);
  for (const [text, className] of names) {
    assert.match(text, /^(KEY\.\w+|TEST\.TXT): not chosen yet$/);
    assert.equal(className, '');
  }
  for (const id of ['#result', '#check-part', '#scales-part', '#again', '#messages']) {
    assert.equal(await visible(page, id), false, id);
  }
  assert.match(await page.$eval('#status', (e) => e.textContent), /^Choose the folder/);
  // One file under 64 KiB, whose policy lets it run only its own script and
  // style and reach nothing.
  assert.ok(fs.statSync(pagePath).size <= 64 * 1024,
    `the page is ${fs.statSync(pagePath).size} bytes`);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  assert.match(policy, new RegExp('^' + ["default-src 'none'",
    "script-src 'sha256-[A-Za-z0-9+/=]+' 'wasm-unsafe-eval'", "style-src 'sha256-[A-Za-z0-9+/=]+'",
    'worker-src blob:', "base-uri 'none'", "form-action 'none'"].join('; ') + '$'));
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('the sample: no problems, the listing complete and saved byte for byte, ' +
  'with no request', async () => {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const r = await runPage(readFixture('examples/sample'));
    assert.equal(r.exit, '0');
    assert.equal(r.messages, '');
    assert.equal(r.status, 'No problems found: every item gets the keys its lines give. ' +
      'The listing is complete: 25,343 bytes.');
    assert.deepEqual(leaving(r.requests), []);
    times.push(r.ms);
    if (i === 0) {
      const file = await saved(r.page);
      assert.ok(fs.readFileSync(file).equals(readStored('examples/sample-listing.txt')),
        'LISTING.TXT differs');
      assert.equal(await nameLine(r.page, 'KEY.MfF'), 'KEY.MfF: found');
      assert.equal(await r.page.$eval('#names-box', (e) => e.open), false);
      assert.equal(await r.page.$eval('#findings', (e) => e.children.length), 0);
      assert.deepEqual(await shownScales(r.page),
        sheetRows(readStored('tests/data/sample-scales.txt')));
    }
    await r.page.close();
  }
  times.sort((a, b) => a - b);
  figures.push(`sample: findings shown ${times[0]}-${times[times.length - 1]} ms ` +
    `after the files were chosen (median ${times[2]} ms, 5 runs)`);
});

test('findings first: by file, each with its severity, line and text, ' +
  'the summary in the status', async () => {
  const r = await runPage(plantedWithText(), 1280);
  await r.page.setViewport({width: 1280, height: 800});
  assert.equal(r.exit, '0');
  assert.equal(r.messages, '');
  assert.deepEqual(await shownFindings(r.page), plantedShown);
  assert.match(r.status,
    /^3 errors, 1 warning in 2 files: see them below\. The listing was made \(9,216 bytes\)/);
  assert.doesNotMatch(r.status, /complete/);
  // The first finding in a 1280 x 800 window, the listing after the findings.
  assert.ok(await r.page.$eval('#findings li',
    (e) => e.getBoundingClientRect().bottom <= window.innerHeight),
    'the first finding is below the window');
  assert.ok(await r.page.evaluate(() => document.getElementById('check-part')
    .compareDocumentPosition(document.getElementById('result')) &
    Node.DOCUMENT_POSITION_FOLLOWING));
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('a TEST.TXT of CR line ends: its finding shown, ' +
  'the listing not called complete', async () => {
  const files = readFixture('examples/sample');
  files.set('TEST.TXT', Buffer.from('1. a\r2. b\r'));
  const r = await runPage(files);
  assert.equal(r.exit, '0');
  assert.doesNotMatch(r.status, /complete/);
  assert.match(r.status, /^1 error in 1 file: see them below\./);
  assert.match(await r.page.$eval('#findings', (e) => e.textContent), /line ends are CR alone/);
  await r.page.close();
});

test('a run that makes no listing: no save link, what to do in words, ' +
  'the other files checked', async () => {
  const planted = plantedWithText();
  const cases = [
    ['a missing key file', (f) => f.delete('KEY.Pd'),
      'itemkeys: KEY.Pd: No such file or directory\n',
      'KEY.Pd is missing: add it to the folder and choose again. ' +
      'The other files: 3 errors, 1 warning in 2 files, shown below.', 4],
    ['three missing', (f) => ['KEY.Hs', 'KEY.L', 'TEST.TXT'].forEach((n) => f.delete(n)),
      'itemkeys: KEY.Hs: No such file or directory\nitemkeys: KEY.L: No such file or directory\n' +
      'itemkeys: TEST.TXT: No such file or directory\n',
      'KEY.Hs, KEY.L and TEST.TXT are missing: add them to the folder and choose again. ' +
      'The other files: 1 error, 1 warning in 1 file, shown below.', 2],
    ['two names that match ignoring case', (f) => {
      f.set('KEY.HS', f.get('KEY.Hs'));
      f.set('key.hs', f.get('KEY.Hs'));
      f.delete('KEY.Hs');
    },
      'itemkeys: KEY.Hs: several files match ignoring case\n',
      'Several files are named KEY.Hs, in different cases (KEY.HS and key.hs): ' +
      'keep one and choose again. ' +
      'The other files: 3 errors, 1 warning in 2 files, shown below.', 4],
    ['UTF-16 text',
      (f) => f.set('TEST.TXT', Buffer.from('\xff\xfe1\x00.\x00 \x00a\x00', 'latin1')),
      'itemkeys: TEST.TXT: UTF-16 text; save it as plain text (ANSI or DOS)\n',
      'TEST.TXT is UTF-16 text: save it as plain text (ANSI or DOS) and choose again. ' +
      'The other files: 1 error, 1 warning in 1 file, shown below.', 2],
  ];
  for (const [what, edit, messages, status, findings] of cases) {
    const files = new Map(planted);
    edit(files);
    const r = await runPage(files);
    assert.equal(r.exit, '1', what);
    assert.equal(r.messages, messages, what);
    assert.equal(r.status, status, what);
    assert.equal(await visible(r.page, '#result'), false, what);
    assert.equal(await visible(r.page, 'a#save'), false, what);
    assert.equal(await visible(r.page, '#scales-part'), what.startsWith('UTF-16'), what);
    assert.equal(await r.page.$$eval('#findings li', (items) => items.length), findings, what);
    assert.deepEqual(leaving(r.requests), [], what);
    await r.page.close();
  }
});

test('names in the wrong case are found, as MS-DOS finds them', async () => {
  const files = new Map([...readFixture('examples/sample')].map(([n, b]) => [n.toLowerCase(), b]));
  const r = await runPage(files);
  assert.equal(r.exit, '0');
  assert.equal(await nameLine(r.page, 'KEY.Hs'), 'KEY.Hs: found as key.hs');
  assert.ok(fs.readFileSync(await saved(r.page))
    .equals(readStored('examples/sample-listing.txt')));
  assert.deepEqual(leaving(r.requests), []);
  await r.page.close();
});

test('run again: the same files chosen again, fixed or not, and Check again', async () => {
  const planted = plantedWithText();
  const paths = filesOnDisk(planted);
  const keyHy = paths.find((p) => p.endsWith('KEY.Hy'));
  const {page, requests} = await openPage(browser, pagePath);
  const count = () => page.$$eval('#findings li', (items) => items.length);
  await chooseFiles(page, paths);
  assert.equal(await count(), 4);
  await chooseFiles(page, paths);
  assert.equal(await count(), 4, 'the same files chosen again');
  fs.writeFileSync(keyHy, 'Scale Hy key\r\n51. T\r\n52. F\r\n53. T\r\n');
  // Chosen in an input, a file changed since is refused by the browser: the
  // page says so; chosen again, it is read as it is now.
  await awaitRun(page, () => page.click('#again'));
  assert.match(await page.$eval('#status', (e) => e.textContent),
    /^KEY\.Hy changed after it was chosen: choose the files again\./);
  await chooseFiles(page, paths);
  assert.equal(await count(), 2, 'the fixed KEY.Hy chosen again');
  assert.match(await page.$eval('#status', (e) => e.textContent), /^2 errors in 1 file/);

  // A folder kept by the browser (showDirectoryPicker, here a stand-in
  // over files of the page's own) is read anew by Check again.
  await page.evaluate((files) => {
    window.folder = new Map(files);
    window.showDirectoryPicker = async () => ({
      async *values() {
        for (const [name, text] of window.folder) {
          yield {kind: 'file', getFile: async () => new File([text], name)};
        }
      },
    });
  }, [...planted].map(([name, bytes]) => [name, bytes.toString('latin1')]));
  await awaitRun(page, () => page.$eval('#folder', (e) => e.click()));
  assert.equal(await count(), 4);
  await page.evaluate(() =>
    window.folder.set('KEY.Hy', 'Scale Hy key\r\n51. T\r\n52. F\r\n53. T\r\n'));
  await awaitRun(page, () => page.click('#again'));
  assert.equal(await count(), 2, 'Check again after a fix');
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('a check that cannot read a file after the listing could: ' +
  'neither complete nor clean', async () => {
  // A file changed on disk between the listing's read and the check's
  // fails the check alone; the worker's word on such a run, made here.
  const {page} = await openPage(browser, pagePath);
  await page.evaluateOnNewDocument(() => {
    window.Worker = class extends window.Worker {
      set onmessage(handler) {
        super.onmessage = (event) => {
          const m = event.data;
          if (m.type === 'done') {
            m.check.status = 2;
            m.check.messages = 'itemkeys: TEST.TXT: Input/output error\n';
          }
          handler({data: m});
        };
      }
    };
  });
  await page.reload();
  await page.waitForSelector('#names li');
  await chooseFiles(page, filesOnDisk(readFixture('examples/sample')));
  assert.equal(await page.$eval('body', (b) => b.dataset.check), '2');
  assert.equal(await page.$eval('#status', (e) => e.textContent),
    'TEST.TXT could not be read (Input/output error): choose it again. ' +
    'The listing was made (25,343 bytes), but not every file was checked.');
  assert.equal(await page.$eval('#check-summary', (e) => e.textContent),
    'The check could not read every file: see the message.');
  await page.close();
});

test('accessible: no violations in light and dark, the messages announced, ' +
  'readable from 320 px', async () => {
  const failed = plantedWithText();
  failed.delete('KEY.Pd');
  const states = [['start', null], ['clean', readFixture('examples/sample')],
    ['with findings', plantedWithText()], ['failed', failed]];
  const counts = [];
  for (const scheme of ['light', 'dark']) {
    for (const [state, files] of states) {
      const {page} = await openPage(browser, pagePath, 1280, scheme);
      if (files) await chooseFiles(page, filesOnDisk(files));
      const violations = await audit(page);
      counts.push(`${scheme} ${state} ${violations.length}`);
      assert.deepEqual(violations, [], `${scheme}, ${state}`);
      await page.close();
    }
  }
  figures.push(`axe-core violations (scheme, state, count): ${counts.join('; ')}`);

  const r = await runPage(plantedWithText(), 320);
  await r.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  assert.ok(await r.page.$eval('#status',
    (e) => e.getBoundingClientRect().bottom <= window.innerHeight),
    'the outcome is out of sight at 320 px');
  assert.equal(await r.page.$eval('#messages', (e) => e.getAttribute('role')), 'alert');
  assert.equal(await r.page.$eval('#status', (e) => e.getAttribute('role')), 'status');
  assert.deepEqual(await r.page.$$eval('[aria-label]', (all) => all.filter((e) =>
    !e.getAttribute('role') && ['PRE', 'DIV', 'SPAN', 'P', 'CODE'].includes(e.tagName))
    .map((e) => e.id)), [], 'ARIA on elements that cannot take it');
  const labels = await r.page.$$eval('input', (inputs) =>
    inputs.map((i) => [i.id, [...i.labels].map((l) => l.textContent).join()]));
  assert.deepEqual(labels,
    [['folder', 'Choose the folder…'], ['files', 'Choose the fifteen files…']]);
  assert.ok(await r.page.evaluate(() => document.documentElement.scrollWidth <= 320),
    'the page is wider than 320 px');
  for (const selector of ['pre#listing', '#findings .text', '#messages', '#scales-box']) {
    const cut = await r.page.$$eval(selector,
      (all) => all.filter((e) => e.scrollWidth > e.clientWidth).length);
    assert.equal(cut, 0, `${selector} cut at 320 px`);
  }
  assert.ok(await r.page.$eval('pre#listing',
    (e) => parseFloat(getComputedStyle(e).fontSize) >= 12), 'the listing too small to read');
  // The keyboard reaches both choosers, Check again and the save link.
  const reached = [];
  for (let i = 0; i < 10; ++i) {
    await r.page.keyboard.press('Tab');
    reached.push(await r.page.evaluate(() => document.activeElement.id));
  }
  for (const id of ['folder', 'files', 'again', 'save']) {
    assert.ok(reached.includes(id), `Tab does not reach #${id}: ${reached}`);
  }
  await r.page.close();
});

// The SHA-256 of what COMMAND (an array) writes, run in DIR.
function outputHash(command, dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1),
      {cwd: dir, stdio: ['ignore', 'pipe', 'inherit']});
    const hash = crypto.createHash('sha256');
    child.stdout.on('data', (d) => hash.update(d));
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve(hash.digest('hex'))
      : reject(new Error(`${command[0]}: status ${code}`))));
  });
}

const fileHash = (file) => new Promise((resolve, reject) => {
  const hash = crypto.createHash('sha256');
  fs.createReadStream(file).on('data', (d) => hash.update(d))
    .on('end', () => resolve(hash.digest('hex'))).on('error', reject);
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
  assert.equal(await fileHash(await saved(page)), want,
    'the saved listing differs from the reference');
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test(`a ${bigMib} MiB TEST.TXT: progress shown, the listing right, the heap nearly flat`,
  {timeout: 600000}, async () => {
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
  const heaps = await sampleHeaps(page);
  const input = await page.$('input#files');
  const started = Date.now();
  await input.uploadFile(...fs.readdirSync(dir).map((n) => path.join(dir, n)));
  await page.waitForSelector('body[data-state="done"]', {timeout: 600000});
  const seconds = (Date.now() - started) / 1000;
  const grown = await heaps.stop();

  assert.equal(await page.$eval('body', (b) => b.dataset.exit), '0');
  assert.ok(await page.evaluate(() => window.progressSeen) > 0, 'no progress was shown');
  assert.equal(await page.$eval('#more', (e) => e.hidden), false);
  const shown = await page.$eval('#listing', (e) => e.textContent.length);
  assert.ok(shown > 200 * 1024 && shown <= 256 * 1024, `${shown} characters of the listing shown`);
  const file = await saved(page);
  assert.equal(await fileHash(file), await want, 'the saved listing differs from the reference');
  const growth = grown.page + grown.worker;
  figures.push(`${bigMib} MiB TEST.TXT (${size} bytes): done in ${seconds.toFixed(1)} s; ` +
    `JS heap growth ${(growth / 1048576).toFixed(1)} MiB ` +
    `(page ${(grown.page / 1048576).toFixed(1)}, worker ${(grown.worker / 1048576).toFixed(1)}; ` +
    `${grown.taken} samples, ${grown.failed} failed); ` +
    `listing ${fs.statSync(file).size} bytes`);
  // Samples taken while the run went on, most of those tried.
  assert.ok(grown.taken >= 3 && grown.taken > grown.failed,
    `${grown.taken} heap samples taken, ${grown.failed} failed`);
  assert.ok(growth < 32 * 1048576, `the JS heap grew by ${growth} bytes`);
  assert.deepEqual(leaving(requests), []);
  figures.push(`requests leaving the page, in every case: 0`);
  await page.close();
});
