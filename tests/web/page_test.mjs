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

import {audit, awaitRun, chooseFiles, engine, launch, openPage, sampleHeaps, saveLink}
  from './browser.mjs';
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
// blob: URL of its own, not a data: URL (Firefox loads its own fonts so).
const leaving = (requests) => requests.filter((url) => !/^(blob|data):/.test(url));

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
  assert.equal(await page.$eval('a#save', (a) => a.getAttribute('download')), 'LISTING.TXT');
  const file = await saveLink(browser, page, 'a#save', 'LISTING.TXT',
    path.join(scratch, `download${++dirs}`));
  assert.deepEqual(fs.readdirSync(path.dirname(file)), ['LISTING.TXT']);
  return file;
}

// Opens the page, chooses FILES (a Map) and waits for the end of the run:
// {page, requests, ms, exit, messages, status}; WIDTH, SCHEME and HEIGHT as
// openPage takes them.
async function runPage(files, width, scheme, height) {
  const {page, requests} = await openPage(browser, pagePath, width, scheme, height);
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

// Words a user cannot act on, which the page never shows: the tool's raw
// failures and the names of encodings and line ends but as Windows names them.
const unplain = /itemkeys: |No such file|Input\/output|ANSI|CR LF/;
async function assertPlain(page, what) {
  assert.doesNotMatch(await page.evaluate(() => document.body.innerText), unplain, what);
}

// FILES (a Map) as [name, text of the bytes as char codes], to pass into a page.
const asText = (files) => [...files].map(([name, bytes]) => [name, bytes.toString('latin1')]);

// Chooses FILES (a Map) in input#folder, as a folder chosen in the file
// dialog gives them, and waits until the run has ended.
const chooseFolder = (page, files) => awaitRun(page, () => page.evaluate((entries) => {
  const transfer = new DataTransfer();
  for (const [name, text] of entries) {
    transfer.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name));
  }
  const input = document.getElementById('folder');
  input.files = transfer.files;
  input.dispatchEvent(new Event('change'));
}, asText(files)));

// Puts into PAGE a stand-in for the files that a browser keeps for the
// page (automation cannot use its pickers): window.disk, a Map of name to
// text, a folder of its files that showDirectoryPicker gives, its files
// that showOpenFilePicker gives, and window.dropKept(), which drops the
// folder.  window.slow, when set, is a promise that the folder's listing
// waits for.
async function keepFiles(page, files) {
  await page.evaluate((entries) => {
    window.disk = new Map(entries);
    const file = (name) => ({kind: 'file', name, async getFile() {
      if (!window.disk.has(name)) throw new DOMException('gone', 'NotFoundError');
      return new File([Uint8Array.from(window.disk.get(name), (c) => c.charCodeAt(0))], name);
    }});
    const folder = {kind: 'directory', name: 'keys', async *values() {
      if (window.slow) await window.slow;
      for (const name of [...window.disk.keys()]) yield file(name);
    }};
    window.showDirectoryPicker = async () => folder;
    window.showOpenFilePicker = async () => [...window.disk.keys()].map(file);
    window.dropKept = () => {
      const drop = new Event('drop', {bubbles: true, cancelable: true});
      const item = {kind: 'file', getAsFileSystemHandle: async () => folder,
        webkitGetAsEntry: () => null};
      Object.defineProperty(drop, 'dataTransfer', {value: {items: [item], files: []}});
      document.body.dispatchEvent(drop);
    };
  }, asText(files));
}

const status = (page) => page.$eval('#status', (e) => e.textContent);

// Chooses FILES (a Map) in input#other, as another copy's folder, and waits
// until the run has ended.
const chooseOther = (page, files) => awaitRun(page, () => page.evaluate((entries) => {
  const transfer = new DataTransfer();
  for (const [name, text] of entries) {
    transfer.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name));
  }
  const input = document.getElementById('other');
  input.files = transfer.files;
  input.dispatchEvent(new Event('change'));
}, asText(files)));
// The sample with two differences planted: an answer changed in KEY.Pa
// and a key line of KEY.Hy deleted.
function sampleCopy() {
  const files = readFixture('examples/sample');
  const edit = (name, from, to) => files.set(name,
    Buffer.from(files.get(name).toString('latin1').replace(from, to), 'latin1'));
  edit('KEY.Pa', '\n113. T', '\n113. F');
  edit('KEY.Hy', '\n88. T\r', '');
  return files;
}
// Opens the page, chooses the sample, then the copy OTHER to compare.
async function compared(other, scheme) {
  const {page, requests} = await openPage(browser, pagePath, 1280, scheme);
  const paths = filesOnDisk(readFixture('examples/sample'));
  await chooseFiles(page, paths);
  await chooseOther(page, other);
  return {page, requests, paths};
}
const findingCount = (page) => page.$$eval('#findings li', (items) => items.length);
const number = new Intl.NumberFormat('en').format;
// Holds that TEXT begins with START.
const begins = (text, start) => assert.equal(text.slice(0, start.length), start);
// A status as the page says it, the time of the check left out.
const untimed = (text) => text.replace(/ Checked at \d\d:\d\d:\d\d\.$/, '');

// Presses Check again in PAGE and waits for the run.  Where a file chosen
// in an input may be a snapshot (Firefox), the page opens the chooser
// instead: PATHS, the files chosen before, are chosen in it.
async function checkAgain(page, paths) {
  if (engine === 'chromium') return awaitRun(page, () => page.click('#again'));
  // Firefox has no pickers: the stand-ins of keepFiles go.
  await page.evaluate(() => {
    window.showOpenFilePicker = window.showDirectoryPicker = undefined;
  });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#again')]);
  return awaitRun(page, () => chooser.accept(paths));
}

// The planted set, with line 6 of KEY.Hy in the Windows code page and line
// 301 of TEST.TXT in UTF-8, as a user's files may be.
function plantedWithText() {
  const {files} = plantedSet();
  files.set('KEY.Hy', Buffer.concat([files.get('KEY.Hy').subarray(0, -7),
    Buffer.from('51. T caf\xe9\r\n', 'latin1')]));
  files.set('TEST.TXT', Buffer.from(files.get('TEST.TXT').toString('latin1')
    .replace('301. Statement 301.', '301. Naïve – 301.'), 'utf8'));
  return files;
}
// What the page shows of it.
const plantedShown = [
  ['KEY.Hy: 1 error and 1 warning', [
    ['error', '5', 'error line 5: no "." after the item number; the line is not read; ' +
      'make it "52. T"52 T',
      'error'],
    ['warning', '6', 'warning line 6: item 51 again: answer "T" replaces "F" from line 2' +
      '51. T café', 'warning']]],
  ['TEST.TXT: 2 errors', [
    ['error', '301', 'error line 301: item 300 begins with "301"; ' +
      'items are counted by position, so it gets ' +
      'the keys of item 300301. Naïve – 301.', 'error'],
    ['error', '', 'error: only 398 item lines; item 399 is not listed', 'error']]],
];
// KEY.Hy of the planted set, fixed.
const fixedHy = 'Scale Hy key\r\n51. T\r\n52. F\r\n53. T\r\n';

test('the start: the fifteen names not chosen yet, nothing else claimed', async () => {
  const {page, requests} = await openPage(browser, pagePath);
  const names = await page.$$eval('#names li',
    (items) => items.map((i) => [i.textContent, i.className]));
  assert.equal(names.length, 15);
  for (const [text, className] of names) {
    assert.match(text, /^(KEY\.\w+|TEST\.TXT): not chosen yet$/);
    assert.equal(className, '');
  }
  for (const id of ['#result', '#check-part', '#scales-part', '#again', '#messages',
    '#save-line']) {
    assert.equal(await visible(page, id), false, id);
  }
  assert.match(await status(page), /^Choose the folder/);
  // One file under 64 KiB, whose policy lets it run only its own script and
  // style and reach nothing.
  assert.ok(fs.statSync(pagePath).size <= 64 * 1024,
    `the page is ${fs.statSync(pagePath).size} bytes`);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  assert.match(policy, new RegExp('^' + ["default-src 'none'",
    "script-src 'sha256-[A-Za-z0-9+/=]+' 'wasm-unsafe-eval'", "style-src 'sha256-[A-Za-z0-9+/=]+'",
    'worker-src blob:', "base-uri 'none'", "form-action 'none'"].join('; ') + '$'));
  assert.deepEqual(leaving(requests), []);
  figures.push(`the page: ${fs.statSync(pagePath).size} bytes`);
  await page.close();
});

test('the sample: no problems, the listing complete and saved byte for byte, ' +
  'with no request', async () => {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const r = await runPage(readFixture('examples/sample'));
    assert.equal(r.exit, '0');
    assert.equal(r.messages, '');
    assert.match(r.status, new RegExp('^No problems found: every item gets the keys its ' +
      'lines give\\. The listing is complete\\. Checked at \\d\\d:\\d\\d:\\d\\d\\.$'));
    assert.equal(await r.page.$eval('#save-line', (e) => e.textContent.replace(/\s+/g, ' ')),
      'Save LISTING.TXT (25,343 bytes)');
    assert.deepEqual(leaving(r.requests), []);
    times.push(r.ms);
    if (i === 0) {
      const file = await saved(r.page);
      assert.ok(fs.readFileSync(file).equals(readStored('examples/sample-listing.txt')),
        'LISTING.TXT differs');
      assert.equal(await nameLine(r.page, 'KEY.MfF'), 'KEY.MfF: found');
      assert.equal(await r.page.$eval('#names-box', (e) => e.open), false);
      assert.equal(await findingCount(r.page), 0);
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
  assert.equal(untimed(r.status), '3 errors and 1 warning in 2 files: see them below.');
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

test('the save link beside the outcome, in the first screen at 1280 and 360 px, ' +
  'with what the listing was made from', async () => {
  // A key given again, as before: a note.  The sample's files end in Ctrl-Z.
  const notes = readFixture('examples/sample');
  notes.set('KEY.F', Buffer.concat([notes.get('KEY.F').subarray(0, -1),
    Buffer.from('42. T\r\n\x1a')]));
  const cases = [
    ['no problems', readFixture('examples/sample'), /^No problems found/,
      'Save LISTING.TXT (25,343 bytes)'],
    ['errors and a warning', plantedWithText(), /^3 errors and 1 warning in 2 files/,
      'Save LISTING.TXT (9,216 bytes), made from files with 3 errors and 1 warning: ' +
      'fix them first if you can.'],
    ['a note alone', notes, /^1 note in 1 file, no errors or warnings\. The listing is complete/,
      'Save LISTING.TXT (25,343 bytes)'],
  ];
  for (const [what, files, outcome, line] of cases) {
    for (const [width, height] of [[1280, 800], [360, 740]]) {
      const r = await runPage(files, width, 'light', height);
      await r.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      assert.match(r.status, outcome, what);
      assert.equal(await r.page.$eval('#save-line', (e) => e.textContent.replace(/\s+/g, ' ')),
        line, what);
      const [said, link] = await r.page.evaluate(() => ['status', 'save']
        .map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
      assert.ok(link.top >= said.bottom && link.top - said.bottom < 24,
        `${what}, ${width} px: the link ${link.top - said.bottom} px below the status`);
      assert.ok(said.top > -1 && link.bottom <= height,
        `${what}, ${width} px: the outcome or the link out of the first screen`);
      await r.page.close();
    }
  }
});

test('the line a finding names, as it stands: joined lines, CRs and Ctrl-Z ' +
  'shown in letters every font has', async () => {
  const sample = readFixture('examples/sample');
  const items = sample.get('TEST.TXT').toString('latin1');
  const joined = (by) => items.replace('\r\n5. ', by + '5. ');
  const item4 = '4. I would rather be taking long walks than learning new languages.';
  const item5 = '5. I would feel uneasy taking long walks on my own.';
  // [what, file, its text, the finding's line, its text shown with each
  // control byte in brackets].
  const cases = [
    ['a CR alone in a key line', 'KEY.F', 'Scale F\r\n42. T\r55. T\r\n62. T\r\n', '2',
      '42. T[CR]55. T'],
    ['a CR alone in an item line', 'TEST.TXT', joined('\r'), '10', `${item4}[CR]${item5}`],
    ['two items on one line', 'TEST.TXT', joined(' '), '10', `${item4} ${item5}`],
    ['a Ctrl-Z in a key line', 'KEY.F', 'Scale F\r\n42. T\r\n55. \x1aT\r\n62. T\r\n', '3',
      '55. [^Z]T'],
    ['a TEST.TXT of CR line ends', 'TEST.TXT', '1. a\r2. b\r', '', '1. a[CR]2. b[CR]'],
  ];
  for (const [what, name, text, line, shown] of cases) {
    const files = new Map(sample);
    files.set(name, Buffer.from(text, 'latin1'));
    const r = await runPage(files);
    assert.match(untimed(r.status), /^1 error in 1 file: see it below\.$|^2 errors in 1 file/,
      what);
    // Each finding's line and text, and how many of its control bytes are
    // boxed.
    const texts = await r.page.$$eval('#findings li', (items) => items.map((li) => {
      const code = li.querySelector('.text');
      const boxed = [...li.querySelectorAll('.control')].filter((e) =>
        getComputedStyle(e).borderTopStyle === 'solid' &&
        parseFloat(getComputedStyle(e).borderTopWidth) > 0).length;
      return [li.dataset.line, code && [...code.childNodes]
        .map((n) => (n.nodeType === Node.TEXT_NODE ? n.data : `[${n.textContent}]`)).join(''),
      boxed];
    }));
    assert.ok(texts.some(([l, t, boxed]) => l === line && t === shown &&
      boxed === shown.split('[').length - 1), `${what}: ${JSON.stringify(texts)}`);
    // No pictures of control characters (U+2400 on), which few fonts have.
    assert.doesNotMatch(await r.page.evaluate(() => document.body.innerText), /[\u2400-\u243f]/,
      what);
    await r.page.close();
  }
});

test('a run that makes no listing: no save link, what to do in plain words, ' +
  'the other files checked and the key sheet of those read', async () => {
  const planted = plantedWithText();
  const cases = [
    ['a missing key file', (f) => f.delete('KEY.Pd'), false,
      'KEY.Pd is not among the files chosen: choose it with the others; if it is lost, copy ' +
      'it from another copy of the files first. ' +
      'The other files: 3 errors and 1 warning in 2 files, shown below.', 4],
    ['a missing key file, the folder chosen', (f) => f.delete('KEY.Pd'), true,
      'KEY.Pd is not in the folder: add it, then choose the folder again. ' +
      'The other files: 3 errors and 1 warning in 2 files, shown below.', 4],
    ['three missing', (f) => ['KEY.Hs', 'KEY.L', 'TEST.TXT'].forEach((n) => f.delete(n)), true,
      'KEY.Hs, KEY.L and TEST.TXT are not in the folder: add them, then choose the folder ' +
      'again. The other files: 1 error and 1 warning in 1 file, shown below.', 2],
    ['two names that match ignoring case', (f) => {
      f.set('KEY.HS', f.get('KEY.Hs'));
      f.set('key.hs', f.get('KEY.Hs'));
      f.delete('KEY.Hs');
    }, false,
      'Several files are named KEY.Hs, in different cases (KEY.HS and key.hs): ' +
      'keep one, then choose the files again. ' +
      'The other files: 3 errors and 1 warning in 2 files, shown below.', 4],
    ['UTF-16 text',
      (f) => f.set('TEST.TXT', Buffer.from('\xff\xfe1\x00.\x00 \x00a\x00', 'latin1')), false,
      'TEST.TXT is saved as UTF-16 text, which cannot be read: save it again with another ' +
      'encoding (in Notepad: Save as, then Encoding), then choose the files again. ' +
      'The other files: 1 error and 1 warning in 1 file, shown below.', 2],
  ];
  for (const [what, edit, folder, words, findings] of cases) {
    const files = new Map(planted);
    edit(files);
    let r;
    if (folder) {
      const {page, requests} = await openPage(browser, pagePath);
      await chooseFolder(page, files);
      r = {page, requests, exit: await page.$eval('body', (b) => b.dataset.exit),
        messages: await page.$eval('#messages', (e) => e.textContent), status: await status(page)};
    } else {
      r = await runPage(files);
    }
    assert.equal(r.exit, '1', what);
    assert.equal(r.messages, '', what);
    assert.equal(untimed(r.status), words, what);
    assert.equal(await visible(r.page, '#result'), false, what);
    assert.equal(await visible(r.page, 'a#save'), false, what);
    assert.equal(await visible(r.page, '#scales-part'), true, what);
    assert.equal(await findingCount(r.page), findings, what);
    await assertPlain(r.page, what);
    assert.deepEqual(leaving(r.requests), [], what);
    await r.page.close();
  }
});

test('a key file not read: the key sheet of the other thirteen, the one marked', async () => {
  const sample = readFixture('examples/sample');
  const rows = sheetRows(readStored('tests/data/sample-scales.txt'));
  const cases = [
    ['missing', (f) => f.delete('KEY.Pd'), 'Pd',
      'KEY.Pd is not among the files chosen: its keys are not shown'],
    ['UTF-16', (f) => f.set('KEY.F', Buffer.from('\xff\xfe1\x00.\x00', 'latin1')), 'F',
      'KEY.F is UTF-16 text: its keys are not shown'],
  ];
  for (const [what, edit, scale, says] of cases) {
    const files = new Map(sample);
    edit(files);
    const r = await runPage(files);
    assert.deepEqual(await shownScales(r.page),
      rows.map((row) => (row[0] === scale ? [scale, says] : row)), what);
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

test('fix, then Check again: the files the browser keeps read as they are now, ' +
  'a folder listed anew', async () => {
  const planted = plantedWithText();
  // [what, how they are chosen, whether the folder is listed anew].
  const ways = [
    ['the folder, kept', (page) => page.$eval('#folder', (e) => e.click()), true],
    ['the files, kept', (page) => page.$eval('#files', (e) => e.click()), false],
    ['a folder dropped', (page) => page.evaluate(() => window.dropKept()), true],
  ];
  for (const [what, choose, listed] of ways) {
    const {page, requests} = await openPage(browser, pagePath);
    await keepFiles(page, planted);
    await awaitRun(page, () => choose(page));
    assert.equal(await findingCount(page), 4, what);
    await page.evaluate((text) => window.disk.set('KEY.Hy', text), fixedHy);
    await awaitRun(page, () => page.click('#again'));
    assert.equal(await findingCount(page), 2, what);
    assert.equal(untimed(await status(page)), '2 errors in 1 file: see them below.', what);
    if (listed) {
      await page.evaluate(() => {
        window.kept = window.disk.get('KEY.Pd');
        window.disk.delete('KEY.Pd');
      });
      await awaitRun(page, () => page.click('#again'));
      assert.match(await status(page),
        /^KEY\.Pd is not in the folder: add it, then press Check again\. /, what);
      await page.evaluate(() => window.disk.set('KEY.Pd', window.kept));
      await awaitRun(page, () => page.click('#again'));
      assert.equal(untimed(await status(page)), '2 errors in 1 file: see them below.', what);
    }
    assert.equal(await page.$eval('#again', (e) => e.textContent), 'Check again', what);
    assert.deepEqual(leaving(requests), [], what);
    await page.close();
  }
});

test('fix, then Check again, where the browser keeps no file but refuses one changed: ' +
  'one calm sentence, no system error, the chooser on the same button',
{skip: engine !== 'chromium' && 'Chromium alone refuses a file changed since it was chosen'},
async () => {
  const planted = plantedWithText();
  const paths = filesOnDisk(planted);
  const {page, requests} = await openPage(browser, pagePath);
  await page.evaluate(() => {
    window.showDirectoryPicker = undefined;
    window.showOpenFilePicker = undefined;
  });
  await chooseFiles(page, paths);
  assert.equal(await findingCount(page), 4);
  // A file chosen in an input and changed since is refused by the browser.
  fs.writeFileSync(paths.find((p) => p.endsWith('KEY.Hy')), fixedHy);
  await awaitRun(page, () => page.click('#again'));
  assert.equal(untimed(await status(page)), 'KEY.Hy was changed after it was chosen, and ' +
    'this browser reads the new version only when it is chosen again: press “Choose the ' +
    'files again”. The other files: 2 errors in 1 file, shown below.');
  await assertPlain(page, 'a file changed');
  assert.equal(await page.$eval('#messages', (e) => e.textContent), '');
  assert.equal(await page.$eval('#again', (e) => e.textContent), 'Choose the files again…');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#again')]);
  await awaitRun(page, () => chooser.accept(paths));
  assert.equal(untimed(await status(page)), '2 errors in 1 file: see them below.');
  assert.equal(await page.$eval('#again', (e) => e.textContent), 'Check again');
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('the same files chosen again: when the check ran is said', async () => {
  const paths = filesOnDisk(readFixture('examples/sample'));
  const {page} = await openPage(browser, pagePath);
  await page.evaluate(() => {
    const Real = Date;
    window.now = new Real(2027, 0, 2, 10, 42, 7).getTime();
    window.Date = class extends Real {
      constructor(...args) { super(...(args.length ? args : [window.now])); }
    };
  });
  await chooseFiles(page, paths);
  assert.match(await status(page), / Checked at 10:42:07\.$/);
  await page.evaluate(() => { window.now += 68 * 1000; });
  await chooseFiles(page, paths);
  assert.match(await status(page), /^No problems found: .* Checked at 10:43:15\.$/);
  await page.close();
});

test('a choice read after a later one is dropped: the later files shown, ' +
  'and checked again', async () => {
  const {page} = await openPage(browser, pagePath);
  await keepFiles(page, plantedWithText());
  await page.evaluate(() => {
    window.slow = new Promise((resolve) => { window.release = resolve; });
  });
  // The kept folder, slow to list, then the sample in the input.
  await page.$eval('#folder', (e) => e.click());
  const paths = filesOnDisk(readFixture('examples/sample'));
  await chooseFiles(page, paths);
  assert.equal(await findingCount(page), 0);
  await page.evaluate(async () => {
    window.release();
    await new Promise((resolve) => setTimeout(resolve, 500));
  });
  assert.equal(await page.$eval('body', (b) => [b.dataset.state, b.dataset.run].join()), 'done,1');
  assert.equal(await findingCount(page), 0);
  await checkAgain(page, paths);
  assert.match(await status(page), /^No problems found/);
  assert.equal(await findingCount(page), 0);
  await page.close();
});

test('a check that cannot read a file after the listing could: ' +
  'neither complete nor clean', async () => {
  // A file changed on disk between the listing's read and the check's
  // fails the check alone; the worker's word on such a run (what to do in
  // its words too), made here by window.twist(the worker's word), which
  // gives what to change in it.
  const {page} = await openPage(browser, pagePath);
  await page.evaluateOnNewDocument(() => {
    window.Worker = class extends window.Worker {
      set onmessage(handler) {
        super.onmessage = (event) => {
          const m = event.data;
          handler({data: m.type === 'done' ? {...m, ...window.twist(m)} : m});
        };
      }
    };
  });
  await page.reload();
  await page.waitForSelector('#names li');
  const paths = filesOnDisk(readFixture('examples/sample'));
  const cases = [
    ['a file named', '(m) => ({check: {...m.check, status: 2}, ' +
      "problems: [{name: 'TEST.TXT', why: 'unreadable'}], " +
      "todo: 'TEST.TXT could not be read: choose the files again.'})",
    'TEST.TXT could not be read: choose the files again.', ''],
    ['a failure of no file', '(m) => ({check: {...m.check, status: 2}, ' +
      "messages: ['itemkeys: out of memory']})",
    'The check could not read every file: see the message.', 'itemkeys: out of memory\n'],
  ];
  for (const [what, twist, says, messages] of cases) {
    await page.evaluate(`window.twist = ${twist}`);
    await chooseFiles(page, paths);
    assert.equal(await page.$eval('body', (b) => b.dataset.check), '2', what);
    assert.equal(untimed(await status(page)),
      `${says} The listing was made, but not every file was checked.`, what);
    assert.equal(await page.$eval('#messages', (e) => e.textContent), messages, what);
    assert.equal(await page.$eval('#save-line', (e) => e.textContent.replace(/\s+/g, ' ')),
      'Save LISTING.TXT (25,343 bytes), made from files not all checked: ' +
      'check again first if you can.', what);
    assert.equal(await page.$eval('#check-summary', (e) => e.textContent),
      'The check could not read every file: see above.', what);
  }
  await page.close();
});

test('another copy: the differences first, each with its file and line', async () => {
  const {page, requests, paths} = await compared(sampleCopy());
  assert.equal(await page.$eval('body', (b) => b.dataset.compare), '1');
  assert.equal(untimed(await status(page)), '2 differences from the other copy in 2 files: ' +
    'see them below. No problems found: every item gets the keys its lines give. ' +
    'The listing is complete.');
  assert.deepEqual(await page.$$eval('#differences li', (all) => all.map((e) => e.textContent)), [
    "KEY.Hy line 4: item 88 is keyed T in this copy, and not in the other copy's KEY.Hy",
    "KEY.Pa line 13: item 113 is keyed T in this copy and F in the other copy's KEY.Pa, line 13",
  ]);
  assert.ok(await page.evaluate(() => document.getElementById('compare-part')
    .compareDocumentPosition(document.getElementById('check-part')) &
    Node.DOCUMENT_POSITION_FOLLOWING), 'the differences after the findings');
  assert.equal(await visible(page, 'a#save'), true);
  await assertPlain(page, 'differences');
  // Check again compares again, where the other copy can be read again;
  // other files chosen compare no more.
  await checkAgain(page, paths);
  if (engine === 'chromium') {
    assert.equal(await page.$$eval('#differences li', (all) => all.length), 2);
  } else {
    assert.equal(await visible(page, '#compare-part'), false);
  }
  await chooseFiles(page, filesOnDisk(readFixture('examples/sample')));
  assert.equal(await visible(page, '#compare-part'), false);
  assert.match(await status(page), /^No problems found/);
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('another copy the same: the same listing said', async () => {
  const {page} = await compared(readFixture('examples/sample'));
  assert.equal(await page.$eval('body', (b) => b.dataset.compare), '0');
  assert.match(await status(page), /^The two copies give the same listing\. No problems found/);
  assert.equal(await page.$eval('#compare-summary', (e) => e.textContent),
    'The two copies give the same listing.');
  assert.equal(await page.$$eval('#differences li', (all) => all.length), 0);
  await page.close();
});

test('another copy missing a file: said in plain words', async () => {
  const copy = readFixture('examples/sample');
  copy.delete('KEY.Hy');
  const {page} = await compared(copy);
  assert.equal(await page.$eval('body', (b) => b.dataset.compare), '2');
  assert.match(await status(page), new RegExp('^In the other copy, KEY\\.Hy is not in the ' +
    'folder: add it, then choose the other copy again\\. No problems found'));
  assert.equal(await page.$eval('#messages', (e) => e.textContent), '');
  await assertPlain(page, 'a file of the other copy missing');
  await page.close();
});

test('accessible: no violations in light and dark in every state, the words plain, ' +
  'the messages announced, readable from 320 px', async () => {
  const withoutPd = plantedWithText();
  withoutPd.delete('KEY.Pd');
  const utf16 = plantedWithText();
  utf16.set('TEST.TXT', Buffer.from('\xff\xfe1\x00.\x00 \x00a\x00', 'latin1'));
  const choose = (files) => (page) => chooseFiles(page, filesOnDisk(files));
  const states = [
    ['start', async () => {}],
    ['clean', choose(readFixture('examples/sample'))],
    ['with findings', choose(plantedWithText())],
    ['a file missing', choose(withoutPd)],
    ['UTF-16', choose(utf16)],
    ['compared', async (page) => {
      await choose(readFixture('examples/sample'))(page);
      await chooseOther(page, sampleCopy());
      assert.equal(await page.$$eval('#differences li', (all) => all.length), 2);
    }],
    ['after Check again', async (page) => {
      await keepFiles(page, plantedWithText());
      await awaitRun(page, () => page.$eval('#folder', (e) => e.click()));
      await page.evaluate((text) => window.disk.set('KEY.Hy', text), fixedHy);
      await awaitRun(page, () => page.click('#again'));
    }],
    ['scored', async (page) => {
      const set = scoringSet();
      await chooseFiles(page, set.keys);
      await chooseAnswers(page, set.answers);
    }],
    ['not scored', async (page) => {
      const set = scoringSet(plantedWithText());
      await chooseFiles(page, set.keys);
      await chooseAnswers(page, set.answers);
    }],
    ['a file changed', async (page) => {
      const paths = filesOnDisk(plantedWithText());
      await page.evaluate(() => { window.showOpenFilePicker = undefined; });
      await chooseFiles(page, paths);
      fs.writeFileSync(paths.find((p) => p.endsWith('KEY.Hy')), fixedHy);
      await awaitRun(page, () => page.click('#again'));
    }],
  ];
  const counts = [];
  for (const scheme of ['light', 'dark']) {
    for (const [state, act] of states) {
      const {page} = await openPage(browser, pagePath, 1280, scheme);
      await act(page);
      const violations = await audit(page);
      counts.push(`${scheme} ${state} ${violations.length}`);
      assert.deepEqual(violations, [], `${scheme}, ${state}`);
      await assertPlain(page, `${scheme}, ${state}`);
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
    [['folder', 'Choose the folder…'], ['files', 'Choose the fifteen files…'],
      ['answers', 'Score answer sheets…'], ['other', 'Compare with another copy…'],
      ['other-files', 'Compare with another copy’s files…']]);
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

// The SHA-256 of what COMMAND (an array) writes, run in DIR, which must
// end with a status of STATUSES.
function outputHash(command, dir, statuses = [0]) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1),
      {cwd: dir, stdio: ['ignore', 'pipe', 'inherit']});
    const hash = crypto.createHash('sha256');
    child.stdout.on('data', (d) => hash.update(d));
    child.on('error', reject);
    child.on('close', (code) => (statuses.includes(code) ? resolve(hash.digest('hex'))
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
  // Chromium alone tells its heaps.
  const grown = heaps && await heaps.stop();

  assert.equal(await page.$eval('body', (b) => b.dataset.exit), '0');
  assert.ok(await page.evaluate(() => window.progressSeen) > 0, 'no progress was shown');
  assert.equal(await page.$eval('#more', (e) => e.hidden), false);
  const shown = await page.$eval('#listing', (e) => e.textContent.length);
  assert.ok(shown > 200 * 1024 && shown <= 256 * 1024, `${shown} characters of the listing shown`);
  const file = await saved(page);
  assert.equal(await fileHash(file), await want, 'the saved listing differs from the reference');
  if (!grown) {
    figures.push(`${engine}, ${bigMib} MiB TEST.TXT (${size} bytes): done in ` +
      `${seconds.toFixed(1)} s; listing ${fs.statSync(file).size} bytes; heaps not told`);
  } else {
    const growth = grown.page + grown.worker;
    figures.push(`${engine}, ${bigMib} MiB TEST.TXT (${size} bytes): ` +
      `done in ${seconds.toFixed(1)} s; ` +
      `JS heap growth ${(growth / 1048576).toFixed(1)} MiB ` +
      `(page ${(grown.page / 1048576).toFixed(1)}, ` +
      `worker ${(grown.worker / 1048576).toFixed(1)}; ` +
      `${grown.taken} samples, ${grown.failed} failed); ` +
      `listing ${fs.statSync(file).size} bytes`);
    // Samples taken while the run went on, most of those tried.
    assert.ok(grown.taken >= 3 && grown.taken > grown.failed,
      `${grown.taken} heap samples taken, ${grown.failed} failed`);
    assert.ok(growth < 32 * 1048576, `the JS heap grew by ${growth} bytes`);
  }
  assert.deepEqual(leaving(requests), []);
  figures.push(`requests leaving the page, in every case: 0`);
  await page.close();
});

// Files of one folder NAME, as a folder chosen in the file dialog gives
// them (a path of the folder's name and the file's, and those of its
// folders' files below), into the input ID; ENTRIES are [path in the
// folder, text as char codes].  Waits until the run has ended.
const inFolder = (page, name, entries, id = 'folder') => awaitRun(page, () => page.evaluate(
  (name, entries, id) => {
    const transfer = new DataTransfer();
    for (const [at, text] of entries) {
      const file = new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], at.split('/').pop());
      Object.defineProperty(file, 'webkitRelativePath', {value: `${name}/${at}`});
      transfer.items.add(file);
    }
    const input = document.getElementById(id);
    input.files = transfer.files;
    input.dispatchEvent(new Event('change'));
  }, name, entries, id));

// Drops the folders FOLDERS ([name, files (a Map)]) onto PAGE as a browser
// without file handles drops them (their entries alone), and waits until
// the run has ended.
const dropFolders = (page, folders) => awaitRun(page, () => page.evaluate((folders) => {
  const fileEntry = (name, text) => ({isFile: true, isDirectory: false, name,
    file: (resolve) => resolve(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name))});
  const items = folders.map(([name, entries]) => {
    const folder = {isFile: false, isDirectory: true, name, createReader() {
      let done = false;
      return {readEntries(resolve) {
        resolve(done ? [] : entries.map(([n, text]) => fileEntry(n, text)));
        done = true;
      }};
    }};
    return {kind: 'file', webkitGetAsEntry: () => folder};
  });
  const drop = new Event('drop', {bubbles: true, cancelable: true});
  Object.defineProperty(drop, 'dataTransfer', {value: {items, files: []}});
  document.body.dispatchEvent(drop);
}, folders.map(([name, files]) => [name, asText(files)])));

test('Check again where a file chosen may be a snapshot: never an outcome from old ' +
  'bytes, the chooser opened, no save link until the files are chosen again', async () => {
  // TEST.TXT made longer after it was chosen, as an edit of its last item
  // would, and a key line added to KEY.D: a browser that cut them at their
  // old size would list item 399 cut and lose a key.
  const files = readFixture('examples/sample');
  const paths = filesOnDisk(files);
  const {page, requests} = await openPage(browser, pagePath);
  await page.evaluateOnNewDocument(() => { window.showOpenFilePicker = undefined; });
  await page.reload();
  await page.waitForSelector('#names li');
  await chooseFiles(page, paths);
  assert.match(await status(page), /^No problems found/);
  const longer = files.get('TEST.TXT').toString('latin1')
    .replace(/(399\. [^\r]*)\r\n/, '$1, and longer than it was\r\n');
  fs.writeFileSync(paths.find((p) => p.endsWith('TEST.TXT')), longer, 'latin1');
  const keyD = paths.find((p) => p.endsWith('KEY.D'));
  fs.writeFileSync(keyD, Buffer.concat([files.get('KEY.D').subarray(0, -1),
    Buffer.from('395. T\r\n\x1a')]));
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#again')]);
  assert.equal(await status(page), 'This browser cannot read the files again as they are ' +
    'now: choose them again, in the window that opens.');
  for (const id of ['#save-line', '#check-part', '#result', '#scales-part']) {
    assert.equal(await visible(page, id), false, id);
  }
  await awaitRun(page, () => chooser.accept(paths));
  // Read anew: what the files make now.
  const dir = path.dirname(keyD);
  assert.equal(await fileHash(await saved(page)), await outputHash(reference, dir));
  assert.notEqual(await page.$eval('#save-line', (e) => e.textContent.replace(/\s+/g, ' ')),
    'Save LISTING.TXT (25,343 bytes)');
  // Dropped files are dropped again.
  await dropFolders(page, [['sample', files]]);
  await awaitRun(page, () => page.click('#again'));
  assert.equal(await status(page), 'This browser cannot read dropped files again as they are ' +
    'now: drop them onto this page again.');
  assert.equal(await visible(page, '#save-line'), false);
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('another copy of 839 differences: the first 500 shown, all counted; ' +
  'its fifteen files chosen in an input', async () => {
  // Every key's answer turned, every item's end changed.
  const copy = readFixture('examples/sample');
  for (const [name, bytes] of copy) {
    const text = bytes.toString('latin1');
    copy.set(name, Buffer.from(name === 'TEST.TXT' ? text.replace(/\.\r\n/g, '!\r\n')
      : text.replace(/\. ([TF])\r/g, (m, a) => `. ${a === 'T' ? 'F' : 'T'}\r`), 'latin1'));
  }
  const {page, requests} = await openPage(browser, pagePath, 1280);
  await chooseFiles(page, filesOnDisk(readFixture('examples/sample')));
  const input = await page.$('input#other-files');
  assert.equal(await input.evaluate((e) => e.multiple), true);
  await awaitRun(page, () => input.uploadFile(...filesOnDisk(copy)));
  assert.equal(await page.$eval('body', (b) => b.dataset.compare), '1');
  begins(await status(page),
    '839 differences from the other copy in 15 files: see the first 500 below. ');
  assert.equal(await page.$eval('#compare-summary', (e) => e.textContent),
    'The first 500 of 839 differences are shown.');
  assert.equal(await page.$$eval('#differences li', (all) => all.length), 500);
  assert.deepEqual(leaving(requests), []);
  await page.close();
});

test('what was chosen, told: two files of one name, a folder of none, ' +
  'the folder read, a folder where a key file should be', async () => {
  const sample = readFixture('examples/sample');
  const {page} = await openPage(browser, pagePath);
  // KEY.D in two folders dropped together: the first is read, and said.
  const other = new Map([['KEY.D', Buffer.from('Scale D\r\n1. T\r\n', 'latin1')]]);
  await dropFolders(page, [['sample', sample], ['copy', other]]);
  assert.equal(await nameLine(page, 'KEY.D'), 'KEY.D: found, twice: the one in “sample” is read');
  begins(await status(page), 'KEY.D was chosen twice, in “sample” and in “copy”: the one in ' +
    '“sample” is read; to read another, choose the files again without the others. ' +
    'No problems found');
  // Chosen in the input from two folders: told by their sizes and dates.
  const paths = filesOnDisk(sample);
  const [second] = filesOnDisk(other);
  fs.utimesSync(second, new Date(2027, 0, 2, 10, 42), new Date(2027, 0, 2, 10, 42));
  await chooseFiles(page, [...paths, second]);
  const size = number(sample.get('KEY.D').length);
  assert.match(await status(page), new RegExp(`^KEY\\.D was chosen twice, of ${size} bytes ` +
    'saved [^,]+, \\d\\d:\\d\\d and of 15 bytes saved 2 Jan 2027, 10:42: the one of ' +
    `${size} bytes saved [^,]+, \\d\\d:\\d\\d is read; `));
  // A folder that holds no file, and one that holds none of the fifteen.
  await inFolder(page, 'empty', []);
  assert.match(await status(page), /^The folder holds no files, none of the fifteen: /);
  assert.equal(await visible(page, '#save-line'), false);
  await inFolder(page, 'letters', [['README.TXT', 'Dear colleague']]);
  begins(await status(page), 'The folder “letters” holds none of the fifteen files: ' +
    'choose the folder that holds KEY.F to KEY.L and TEST.TXT. ');
  assert.equal(await page.$eval('#names-heading', (e) => e.textContent),
    'The files read from the folder “letters”: 15 names not found');
  // A folder named KEY.Pd, with a file in it, in place of the key file.
  const entries = asText(sample).filter(([name]) => name !== 'KEY.Pd');
  await inFolder(page, 'keys', [...entries, ['KEY.Pd/KEY.Pd', 'Scale Pd\r\n1. T\r\n']]);
  assert.equal(await nameLine(page, 'KEY.Pd'), 'KEY.Pd: a folder, not a file');
  begins(await status(page), 'KEY.Pd is a folder, not a file: put the key file of that ' +
    'name in its place, then choose the folder again.');
  assert.equal(await page.$eval('#names-heading', (e) => e.textContent),
    'The files read from the folder “keys”: 1 name not found');
  await assertPlain(page, 'a folder for a file');
  await page.close();
});

test('words a user can act on: the upload the browser asks about, a file not read ' +
  'not called found, a Ctrl-Z offered away', async () => {
  const {page} = await openPage(browser, pagePath);
  // Before any choice, one sentence says what the browser's prompt means.
  const intro = await page.evaluate(() => document.querySelector('main > p').textContent);
  assert.ok(intro.replace(/\s+/g, ' ').includes('your browser may call reading the files ' +
    'an “upload”, but they are read here and sent nowhere.'), intro);
  const sample = readFixture('examples/sample');
  const utf16 = new Map(sample);
  utf16.set('TEST.TXT', Buffer.from('\xff\xfe1\x00.\x00 \x00a\x00', 'latin1'));
  await chooseFiles(page, filesOnDisk(utf16));
  assert.equal(await page.$eval('#names-heading', (e) => e.textContent),
    'The files read: 1 file not read');
  assert.equal(await nameLine(page, 'TEST.TXT'),
    'TEST.TXT: found, but saved as UTF-16 text, which cannot be read');
  // A Ctrl-Z inside KEY.F: a copy without it, byte for byte what deleting it makes.
  const ctrlZ = new Map(sample);
  ctrlZ.set('KEY.F', Buffer.from('Scale F\r\n42. T\r\n55. \x1aT\r\n62. T\r\n\x1a', 'latin1'));
  await chooseFiles(page, filesOnDisk(ctrlZ));
  assert.equal(await page.$eval('#findings .hint', (e) => e.textContent),
    'Most editors do not show a Ctrl-Z (the ^Z above): save this copy, the file without ' +
    'it, in place of the file, then check again. Save KEY.F without its Ctrl-Z (31 bytes)');
  const clean = await saveLink(browser, page, '#findings .hint a', 'KEY.F',
    path.join(scratch, `download${++dirs}`));
  assert.equal(fs.readFileSync(clean, 'latin1'), 'Scale F\r\n42. T\r\n55. T\r\n62. T\r\n\x1a');
  await page.close();
});

// The sample's key files and its answer sheets, in a directory of their
// own, with the paths of the key files and of ANSWERS.CSV.
function scoringSet(keys = readFixture('examples/sample')) {
  const dir = path.join(scratch, `score${++dirs}`);
  writeFiles(dir, keys);
  fs.copyFileSync(path.join(sourceDir, 'examples/sample/ANSWERS.CSV'),
    path.join(dir, 'ANSWERS.CSV'));
  return {dir, keys: [...keys.keys()].filter((n) => n !== 'ANSWERS.CSV')
    .map((n) => path.join(dir, n)), answers: path.join(dir, 'ANSWERS.CSV')};
}
// Chooses the file ANSWERS in input#answers of PAGE and waits until it is scored.
const chooseAnswers = async (page, answers) => {
  const input = await page.$('input#answers');
  return awaitRun(page, () => input.uploadFile(answers), 300000);
};
// What itemkeys --score NAME writes, run in DIR.
const scoresOf = (dir, name) => outputHash([...reference, '--score', name], dir, [0, 1]);
const scoreText = (page) => page.$eval('#score-status', (e) => e.textContent);

test('answer sheets scored: the outcome first, each finding at its line, the first sheets ' +
  'in a table, SCORES.CSV byte for byte, in the first screen at 1280 and 360 px', async () => {
  const set = scoringSet();
  const scores = readStored('examples/sample-scores.csv');
  for (const [width, height] of [[1280, 800], [360, 740]]) {
    const {page, requests} = await openPage(browser, pagePath, width, 'light', height);
    assert.equal(await visible(page, 'label[for="answers"]'), false, 'before the check');
    await chooseFiles(page, set.keys);
    assert.equal(await page.$eval('#answers', (e) => e.accept), '.csv,.txt');
    await chooseAnswers(page, set.answers);
    assert.equal(await page.$eval('body', (b) => b.dataset.score), '1');
    assert.equal(await scoreText(page),
      '36 sheets scored, 1 with warnings: see it below, each at its line.');
    assert.deepEqual(await page.$$eval('#score-findings li',
      (all) => all.map((li) => [li.className, li.dataset.line, li.textContent])),
    [['warning', '24', 'warning line 24: item 46 has the answer "Y", which is no code for ' +
      'True or False, a blank or two marks; such answers (1 on this sheet) count as ' +
      'unanswered']]);
    // The table: the id, the fourteen raw scores and the unanswered count
    // of the first sheets, as SCORES.CSV has them.
    const csv = scores.toString('latin1').split('\r\n');
    const head = csv[0].split(',');
    const want = ['id', 'F', 'K', 'Hs', 'D', 'Hy', 'Pd', 'MfM', 'MfF', 'Pa', 'Pt', 'Sc', 'Ma',
      'Si', 'L', 'unanswered'];
    const pick = (line) => want.map((c) => line.split(',')[head.indexOf(c)].replace(/"/g, ''));
    assert.deepEqual(await page.$$eval('#scores tr', (rows) => rows.map((r) =>
      [...r.cells].map((c) => c.textContent))), [want, ...csv.slice(1, 21).map(pick)]);
    assert.equal(await page.$eval('#scores caption', (e) => e.textContent),
      'SCORES.CSV has 36 rows after its header, one a sheet: the first 20 here, with each ' +
      'scale’s raw score and the items unanswered.');
    assert.equal(await page.$eval('#save-scores', (e) => e.textContent),
      `Save SCORES.CSV (${number(scores.length)} bytes)`);
    const [said, link] = await page.evaluate(() => ['score-status', 'save-scores']
      .map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
    assert.ok(said.top > -1 && link.bottom <= height,
      `${width} px: the score's outcome or its link out of the first screen`);
    if (width === 1280) {
      assert.equal(await page.$eval('#save-scores', (a) => a.getAttribute('download')),
        'SCORES.CSV');
      const file = await saveLink(browser, page, '#save-scores', 'SCORES.CSV',
        path.join(scratch, `download${++dirs}`));
      assert.ok(fs.readFileSync(file).equals(scores), 'SCORES.CSV differs');
      assert.equal(await fileHash(file), await scoresOf(set.dir, 'ANSWERS.CSV'));
      await assertPlain(page, 'scored');
    }
    assert.deepEqual(leaving(requests), []);
    await page.close();
  }
});

test('answer sheets with keys not proven: nothing scored, and why, alone', async () => {
  const set = scoringSet(plantedWithText());
  const {page} = await openPage(browser, pagePath, 1280);
  await chooseFiles(page, set.keys);
  await chooseAnswers(page, set.answers);
  assert.equal(await scoreText(page),
    'The sheets cannot be scored until the findings above are fixed.');
  assert.equal(await visible(page, '#score-save-line'), false);
  assert.equal(await visible(page, '#scores-box'), false);
  assert.equal(await page.$$eval('#score-findings li', (all) => all.length), 0);
  // Keys whose only finding is in TEST.TXT are proven.
  const items = readFixture('examples/sample');
  items.set('TEST.TXT', Buffer.from('1. An item\r\n', 'latin1'));
  const other = scoringSet(items);
  await chooseFiles(page, other.keys);
  await chooseAnswers(page, other.answers);
  assert.match(await scoreText(page), /^36 sheets scored/);
  // Sheets separated by semicolons, an id quoted: the table as the scores have it.
  const semicolons = path.join(other.dir, 'SEMI.CSV');
  fs.writeFileSync(semicolons, fs.readFileSync(other.answers, 'latin1')
    .replace(/,/g, ';').replace('S101;', '"Smith; J";'), 'latin1');
  await chooseAnswers(page, semicolons);
  assert.deepEqual(await page.$eval('#scores tbody tr',
    (r) => [...r.cells].map((c) => c.textContent)),
    ['Smith; J', '11', '18', '14', '17', '11', '26', '19', '26', '18', '8', '15', '6', '20', '21',
      '0']);
  // Sheets that cannot be read: what to do, in plain words.
  const utf16 = path.join(other.dir, 'U16.CSV');
  fs.writeFileSync(utf16, Buffer.from('\xff\xfei\x00d\x00', 'latin1'));
  await chooseAnswers(page, utf16);
  assert.equal(await page.$eval('body', (b) => b.dataset.score), '2');
  assert.equal(await scoreText(page), 'U16.CSV is saved as UTF-16 text, which cannot be ' +
    'read: save it again with another encoding (in Notepad: Save as, then Encoding), then ' +
    'choose the answer sheets again.');
  assert.equal(await visible(page, '#score-save-line'), false);
  await assertPlain(page, 'sheets in UTF-16');
  await page.close();
});

test('100,000 answer sheets: scored in about a second, the page responsive, the worker\'s ' +
  'heap flat, SCORES.CSV equal to the tool\'s', {timeout: 600000}, async () => {
  const set = scoringSet();
  const big = path.join(set.dir, 'SHEETS.CSV');
  const out = fs.createWriteStream(big);
  const write = (s) => (out.write(s) ? null : new Promise((r) => out.once('drain', r)));
  await write('id,' + Array.from({length: 399}, (x, i) => `Q${i + 1}`).join(',') + '\r\n');
  let seed = 7;
  for (let k = 0; k < 100000; ++k) {
    let line = `P${k}`;
    for (let i = 0; i < 399; ++i) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      line += seed & 0x10000 ? ',T' : ',F';
    }
    await write(line + '\r\n');
  }
  await new Promise((resolve) => out.end(resolve));
  const want = scoresOf(set.dir, 'SHEETS.CSV');
  const {page, requests} = await openPage(browser, pagePath, 1280);
  await chooseFiles(page, set.keys);
  // The longest wait of the page's own timer while the sheets are scored.
  await page.evaluate(() => {
    window.longest = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longest = Math.max(window.longest, now - last);
      last = now;
    }, 20);
  });
  const heaps = await sampleHeaps(page);
  const ms = await chooseAnswers(page, big);
  const grown = heaps && await heaps.stop();
  assert.match(await scoreText(page), /^100000 sheets scored/);
  assert.equal(await page.$eval('#scores caption', (e) => e.textContent.slice(0, 38)),
    'SCORES.CSV has 100,000 rows after its ');
  const file = await saveLink(browser, page, '#save-scores', 'SCORES.CSV',
    path.join(scratch, `download${++dirs}`));
  assert.equal(await fileHash(file), await want, 'SCORES.CSV differs from the tool\'s');
  const longest = await page.evaluate(() => window.longest);
  assert.ok(longest < 250, `the page stood still for ${longest} ms`);
  figures.push(`${engine}: 100,000 answer sheets (${fs.statSync(big).size} bytes) scored in ` +
    `${(ms / 1000).toFixed(2)} s; the page's timer late by ${longest.toFixed(0)} ms at most` +
    (grown ? `; worker heap grown by ${(grown.worker / 1048576).toFixed(1)} MiB` : ''));
  if (grown) {
    assert.ok(grown.worker < 32 * 1048576, `the worker's heap grew by ${grown.worker} bytes`);
  }
  assert.deepEqual(leaving(requests), []);
  await page.close();
});
