// The page's module under node, through the page's own glue, with files
// held in memory as the page's worker holds them: the stored fixtures'
// listings byte for byte, the failures a page can meet (missing, ambiguous
// and unreadable files, output that cannot be written) with their messages
// and status, the check, the options, and long inputs read in blocks;
// and the page's worker, which runs the module on what the page sends.
//
//   ITEMKEYS_WASM=build-web/itemkeys.wasm node --test tests/web/module_test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import vm from 'node:vm';

import glue from '../../web/glue.js';
import {plantedSet, readFixture, readStored, scaleNames, sourceDir, storedFixtures, writeFiles}
  from './fixtures.mjs';

const compiled = new WebAssembly.Module(fs.readFileSync(process.env.ITEMKEYS_WASM));
const decoder = new TextDecoder('latin1');

// A file of the glue over BYTES; reads of more than the tool's block are
// counted as faults in reads.big.
function memoryFile(name, bytes, reads) {
  return {
    name,
    size: bytes.length,
    read(pos, n) {
      if (reads) { reads.count += 1; if (n > 256 * 1024) reads.big += 1; }
      return bytes.subarray(pos, pos + n);
    },
  };
}

// Runs the tool with ARGS over FILES (a Map).  FAULTS: {unreadable: a name
// whose reads throw with errno, writeErrno: what a write of the listing
// throws}.  Returns {status, out (bytes), err (text)}.
function run(files, args = [], faults = {}, reads = null) {
  const chosen = [...files].map(([name, bytes]) => {
    const file = memoryFile(name, bytes, reads);
    if (name === faults.unreadable) {
      file.read = () => { throw Object.assign(new Error('unreadable'), {errno: faults.errno}); };
    }
    return file;
  });
  const out = [];
  let err = '';
  const status = glue.run(compiled, chosen, ['itemkeys', ...args], {
    out(bytes) {
      if (faults.writeErrno) throw Object.assign(new Error('full'), {errno: faults.writeErrno});
      out.push(Buffer.from(bytes));
    },
    err(bytes) { err += decoder.decode(bytes); },
  });
  return {status, out: Buffer.concat(out), err};
}

// FILES with each name passed through RENAME and each file's bytes through
// EDIT.
function edited(files, {rename = (n) => n, edit = (n, b) => b} = {}) {
  return new Map([...files].map(([name, bytes]) => [rename(name), edit(name, bytes)]));
}

const withoutCr = (bytes) => Buffer.from(bytes.filter((b) => b !== 13));

test('the stored listings, byte for byte', () => {
  for (const [dir, listing] of storedFixtures) {
    const r = run(readFixture(dir));
    assert.equal(r.err, '', dir);
    assert.equal(r.status, 0, dir);
    assert.ok(r.out.equals(readStored(listing)), `${dir}: the listing differs from ${listing}`);
  }
});

test('line feeds, byte order marks and names in either case list alike', () => {
  const basic = readFixture('tests/data/basic');
  const want = readStored('tests/data/basic.out');
  const variants = {
    'line feeds': edited(basic, {edit: (n, b) => withoutCr(b)}),
    'byte order marks': edited(basic, {edit: (n, b) => (n === 'TEST.TXT' || n === 'KEY.F'
      ? Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), b]) : b)}),
    'lower case': edited(basic, {rename: (n) => n.toLowerCase()}),
    'upper case': edited(basic, {rename: (n) => n.toUpperCase()}),
  };
  for (const [what, files] of Object.entries(variants)) {
    const r = run(files);
    assert.deepEqual([r.status, r.err], [0, ''], what);
    assert.ok(r.out.equals(want), `${what}: the listing differs`);
  }
});

test('failures: status 1, no listing, one message naming the file', () => {
  const basic = readFixture('tests/data/basic');
  const without = (...names) => new Map([...basic].filter(([n]) => !names.includes(n)));
  const cases = [
    ['missing key file', without('KEY.Pd'), {}, 'itemkeys: KEY.Pd: No such file or directory\n'],
    ['missing item file', without('TEST.TXT'), {},
      'itemkeys: TEST.TXT: No such file or directory\n'],
    ['several key files missing', without('KEY.Hs', 'KEY.L', 'TEST.TXT'), {},
      'itemkeys: KEY.Hs: No such file or directory\nitemkeys: KEY.L: No such file or directory\n' +
      'itemkeys: TEST.TXT: No such file or directory\n'],
    ['several names match',
      new Map([...without('KEY.Hs'), ['KEY.HS', Buffer.alloc(0)], ['key.hs', Buffer.alloc(0)]]),
      {}, 'itemkeys: KEY.Hs: several files match ignoring case\n'],
    ['a file the browser cannot read', basic, {unreadable: 'KEY.F'},
      'itemkeys: KEY.F: Input/output error\n'],
    ['a file found by its case, unreadable',
      edited(basic, {rename: (n) => (n === 'KEY.Pt' ? 'key.pt' : n)}),
      {unreadable: 'key.pt', errno: 21}, 'itemkeys: key.pt: Is a directory\n'],
    ['output that cannot be written', basic, {writeErrno: 28},
      'itemkeys: write error: No space left on device\n'],
    ['UTF-16 text',
      edited(basic, {edit: (n, b) =>
        (n === 'TEST.TXT' ? Buffer.from('\xff\xfe1\x00.\x00', 'latin1') : b)}),
      {}, 'itemkeys: TEST.TXT: UTF-16 text, which no DOS program reads; save it again as ' +
        'plain text (in Notepad: Save As, Encoding "ANSI")\n'],
  ];
  for (const [what, files, faults, message] of cases) {
    const r = run(files, [], faults);
    assert.equal(r.err, message, what);
    assert.equal(r.status, 1, what);
    assert.equal(r.out.length, 0, what);
  }
});

test('the check: each finding at its line, and files it cannot read', () => {
  const {files, findings} = plantedSet();
  const r = run(files, ['--check']);
  assert.deepEqual([r.status, r.err], [1, '']);
  assert.equal(decoder.decode(r.out), findings.map((f) => f + '\n').join(''));

  const none = run(readFixture('examples/sample'), ['--check']);
  assert.deepEqual([none.status, none.out.length, none.err], [0, 0, '']);

  files.delete('KEY.Pd');
  const missing = run(files, ['--check']);
  assert.equal(missing.status, 2);
  assert.equal(missing.err, 'itemkeys: KEY.Pd: No such file or directory\n');
  assert.equal(decoder.decode(missing.out), findings.map((f) => f + '\n').join(''));
});

test('the key sheet of the sample, byte for byte; no key sheet when a key file is missing', () => {
  const sample = readFixture('examples/sample');
  const r = run(sample, ['--scales']);
  assert.deepEqual([r.status, r.err], [0, '']);
  assert.ok(r.out.equals(readStored('tests/data/sample-scales.txt')),
    'the key sheet differs from tests/data/sample-scales.txt');
  sample.delete('KEY.Pd');
  const missing = run(sample, ['--scales']);
  assert.deepEqual([missing.status, missing.out.length, missing.err],
    [1, 0, 'itemkeys: KEY.Pd: No such file or directory\n']);
});

test('--help and --version; an unknown option refused', () => {
  const help = run(new Map(), ['--help']);
  assert.equal(help.status, 0);
  assert.match(decoder.decode(help.out),
    /^Usage: itemkeys \[--check \| --scales \| --compare DIR\] \[--json\]\n/);
  const version = run(new Map(), ['--check', '--version']);
  assert.equal(version.status, 0);
  assert.match(decoder.decode(version.out), /^itemkeys \d+\.\d+\n/);
  const unknown = run(readFixture('examples/sample'), ['--jsn']);
  assert.deepEqual([unknown.status, unknown.out.length], [2, 0]);
});

test('long inputs: read in blocks, listed as the plain reference lists them', () => {
  // Items of words and of whitespace runs far longer than a block, around
  // the wrap width, with CRs; every item keyed.
  let seed = 5;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const files = new Map();
  scaleNames.forEach((name, s) => {
    let keys = '';
    for (let k = 1; k < 1000; ++k) if ((k + s) % 4) keys += `${k}. ${'TF?'[(k * s) % 3]}\r\n`;
    files.set(`KEY.${name}`, Buffer.from(keys, 'latin1'));
  });
  const pieces = ['word', 'a', 'x'.repeat(90), ' '.repeat(40), '\t', '\r', ' \t\v\f'];
  const sizes = [10, 78, 79, 80, 158, 700, 5000, 70000, 300000];
  const items = ['Title\r\n'];
  for (let k = 1; k < 420; ++k) {
    const words = [];
    for (let length = 0, size = sizes[random(sizes.length)]; length < size;) {
      words.push(pieces[random(pieces.length)]);
      length += words[words.length - 1].length + 1;
    }
    items.push(`${k}.${words.join(' ')}${['\r\n', '\n', '  \r\n'][random(3)]}`);
  }
  files.set('TEST.TXT', Buffer.from(items.join(''), 'latin1'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-module-'));
  try {
    writeFiles(dir, files);
    const want = execFileSync('python3', [path.join(sourceDir, 'tests/reference_listing'), dir],
      {maxBuffer: 1 << 30});
    const reads = {count: 0, big: 0};
    const r = run(files, [], {}, reads);
    assert.deepEqual([r.status, r.err], [0, '']);
    assert.ok(r.out.equals(want), 'the listing differs from the reference');
    assert.equal(reads.big, 0, 'a read larger than a block');
    assert.ok(reads.count > files.get('TEST.TXT').length / (256 * 1024),
      'the item file was not read in blocks');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('--compare: another copy as files of a folder, other/, held against the chosen ones', () => {
  const sample = readFixture('examples/sample');
  const copy = (edit = (n, b) => b) => new Map([...sample,
    ...[...sample].map(([n, b]) => [`other/${n.toUpperCase()}`, edit(n, b)])]);
  const same = run(copy((n, b) => withoutCr(b)), ['--compare', 'other']);
  assert.deepEqual([same.status, same.out.length, same.err], [0, 0, '']);

  const planted = copy((n, b) => {
    const text = b.toString('latin1');
    if (n === 'KEY.Pa') return Buffer.from(text.replace('\n113. T', '\n113. F'), 'latin1');
    if (n !== 'TEST.TXT') return b;
    return Buffer.from(text.replace('\n30. ', '\n'), 'latin1');
  });
  const differs = run(planted, ['--compare', 'other']);
  assert.equal(differs.status, 1);
  assert.equal(decoder.decode(differs.out),
    'KEY.Pa:13: item 113 is keyed T here and F in other/KEY.PA:13\n' +
    'TEST.TXT:36: item 30 is missing from other/TEST.TXT:37, so items 31 to 399 are items 30 ' +
    'to 398 there\n');
  assert.equal(differs.err, 'itemkeys: 2 differences in 2 files\n');

  planted.delete('other/KEY.HY');
  const missing = run(planted, ['--compare', 'other']);
  assert.equal(missing.status, 2);
  assert.equal(missing.err, 'itemkeys: other/KEY.Hy: No such file or directory\n');
  const nowhere = run(sample, ['--compare', 'other']);
  assert.deepEqual([nowhere.status, nowhere.err],
    [2, 'itemkeys: other: No such file or directory\n']);
});

test('the names the page lists, in the order the tool reads them', () => {
  assert.deepEqual(glue.expectedNames(compiled),
    [...scaleNames.map((n) => `KEY.${n}`), 'TEST.TXT']);
});

// The page's worker under node: web/worker.js in a context of its own, its
// module the one under test, given in a first message as the page gives
// it.  GLUE wraps the glue it sees.  Files are as the page sends them ({name, size, slice});
// a file named in unreadable throws as a file changed on disk does (or
// with the error named ERROR), once it has been read through the window
// READABLE times.
async function startWorker({wrap = (g) => g, unreadable = '', readable = 0,
  error = 'NotReadableError'} = {}) {
  const wasm = fs.readFileSync(process.env.ITEMKEYS_WASM);
  const source = fs.readFileSync(path.join(sourceDir, 'web/worker.js'), 'utf8');
  let messages = [];
  let ready;
  const started = new Promise((resolve) => { ready = resolve; });
  const context = vm.createContext({
    itemkeysGlue: wrap(glue),
    self: {postMessage(m) { messages.push(m); if (m.type === 'ready') ready(); }},
    FileReaderSync: class {
      readAsArrayBuffer(slice) {
        if (slice.name === unreadable && readable-- <= 0) throw new DOMException('no', error);
        return new Uint8Array(slice.bytes).buffer;
      }
    },
    TextDecoder, TextEncoder, Blob, WebAssembly, DOMException,
  });
  vm.runInContext(source, context);
  context.self.onmessage({data: {module: new Uint8Array(wasm)}});
  await started;
  const chosen = (name, bytes) => ({
    name,
    size: bytes.length,
    slice: (a, b) => ({
      name,
      bytes: bytes.subarray(a, b),
      arrayBuffer: async () => new Uint8Array(bytes.subarray(a, b)).buffer,
    }),
  });
  return async (files, choice) => {
    messages = [];
    await context.self.onmessage(
      {data: {files: [...files].map(([name, bytes]) => chosen(name, bytes)), choice}});
    // Plain objects of this realm, for deepEqual; the Blob kept as it is.
    const done = messages.find((m) => m.type === 'done');
    const blob = done.listing.blob;
    return {...JSON.parse(JSON.stringify(done)), blob};
  };
}

const blobBytes = async (blob) => Buffer.from(await blob.arrayBuffer());
// The JSON Lines of a run of the module with ARGS over FILES.
const jsonLines = (files, args) =>
  decoder.decode(run(files, args).out).split('\n').filter(Boolean).map((l) => JSON.parse(l));

test('the worker: the listing, and the findings as --check --json gives them, ' +
  'each with its line as it stands', async () => {
  const {files} = plantedSet();
  // Line 6 of KEY.Hy in the Windows code page, with a control byte.
  files.set('KEY.Hy', Buffer.concat([files.get('KEY.Hy').subarray(0, -7),
    Buffer.from('51. T caf\xe9\x07\r\n', 'latin1')]));
  // Line 301 of TEST.TXT in UTF-8, longer than is shown.
  files.set('TEST.TXT', Buffer.from(files.get('TEST.TXT').toString('latin1')
    .replace('301. Statement 301.', `301. Naïve – 301${'ü'.repeat(300)}.`), 'utf8'));
  const runWorker = await startWorker();
  const done = await runWorker(files);
  const direct = run(files);
  assert.equal(done.listing.status, 0);
  assert.ok((await blobBytes(done.blob)).equals(direct.out),
    'the listing differs from the module run directly');
  assert.equal(done.listing.size, direct.out.length);
  const json = jsonLines(files, ['--check', '--json']);
  assert.deepEqual(done.check.files.map((f) => [f.name, f.findings.map((x) => x.rule)]),
    [['KEY.Hy', ['no_dot', 'again']], ['TEST.TXT', ['position', 'few_items']]]);
  assert.deepEqual(done.check.files.flatMap((f) => f.findings.map(({text, ...x}) => x)),
    json.map(({text, ...x}) => x));
  assert.deepEqual(done.check.files.flatMap((f) => f.findings.map((x) => x.text)),
    ['52 T', '51. T café\x07', `301. Naïve – 301${'ü'.repeat(184)}…`, null]);
  assert.deepEqual([done.check.status, done.check.total, done.problems, done.messages],
    [1, 4, [], []]);
});

test('the worker: the line of a finding as it stands in the file, ' +
  'control bytes and CRs kept', async () => {
  const sample = readFixture('examples/sample');
  const items = sample.get('TEST.TXT').toString('latin1');
  const glue = (by) => items.replace('\r\n5. ', by + '5. ');
  const cases = [
    ['a CR alone in a key line', 'KEY.F', 'Scale F\r\n42. T\r55. T\r\n62. T\r\n',
      'glued', 2, '42. T\r55. T'],
    ['a CR alone in an item line', 'TEST.TXT', glue('\r'), 'glued', 10,
      '4. I would rather be taking long walks than learning new languages.\r' +
      '5. I would feel uneasy taking long walks on my own.'],
    ['two items on one line', 'TEST.TXT', glue(' '), 'joined', 10,
      '4. I would rather be taking long walks than learning new languages. ' +
      '5. I would feel uneasy taking long walks on my own.'],
    ['a Ctrl-Z in a key line', 'KEY.F', 'Scale F\r\n42. T\r\n55. \x1aT\r\n62. T\r\n',
      'ctrl_z', 3, '55. \x1aT'],
    ['lines ended by CR alone', 'KEY.F', `Scale F answer key${'\r42. T'.repeat(30)}\r`,
      'cr_only', null, `Scale F answer key${'\r42. T'.repeat(10)}\r4…`],
  ];
  const runWorker = await startWorker();
  for (const [what, name, text, rule, line, shown] of cases) {
    const files = new Map(sample);
    files.set(name, Buffer.from(text, 'latin1'));
    const done = await runWorker(files);
    const finding = done.check.files.flatMap((f) => f.findings).find((f) => f.rule === rule);
    assert.ok(finding, `${what}: no ${rule} in ${JSON.stringify(done.check.files)}`);
    assert.deepEqual([finding.file, finding.line, finding.text], [name, line, shown], what);
  }
});

test('the worker: thousands of findings counted, the first 500 kept', async () => {
  const files = readFixture('examples/sample');
  let keys = '';
  // Items keyed again, items the listing never shows, answers neither T
  // nor F, lines with no dot: findings of every severity, mixed, before
  // and after the 500th.
  for (let i = 0; i < 3000; ++i) {
    keys += i % 5 === 0 ? `${400 + (i % 500)}. T\r\n`
      : `${1 + (i % 399)}${i % 11 ? '.' : ''} ${i % 7 ? 'T' : 'x'}\r\n`;
  }
  files.set('KEY.F', Buffer.from(keys));
  const {check} = await (await startWorker())(files);
  const json = jsonLines(files, ['--check', '--json']);
  const want = {error: 0, warning: 0, note: 0};
  for (const f of json) want[f.severity] += 1;
  assert.ok(want.error && want.warning && want.note, JSON.stringify(want));
  assert.deepEqual([check.total, check.counts, check.files[0].counts, check.shown],
    [json.length, want, want, 500]);
  assert.equal(check.files[0].findings.length, 500);
  assert.deepEqual([check.files[0].findings[0].line, check.files[0].findings[0].text],
    [1, '400. T']);
});

test('the worker: what kept each file from being read, what to do about it, and the key ' +
  'sheet of the scales read', async () => {
  const sample = readFixture('examples/sample');
  const full = jsonLines(sample, ['--scales', '--json']);
  const big = Buffer.alloc(300 * 1024, 'x');
  const again = 'choose the files again.';
  const changed = 'KEY.Pd was changed after it was chosen, and this browser reads the new ' +
    'version only when it is chosen again: press “Choose the files again”.';
  // A folder chosen that holds KEY.Pd as a folder, and one that holds none
  // of the files, as the page describes them.
  const folder = {kind: 'folder', input: 'folder', fresh: false, listed: false, folder: 'keys',
    dirs: ['key.pd']};
  const cases = [
    ['a missing key file', (f) => f.delete('KEY.Pd'), {}, [{name: 'KEY.Pd', why: 'missing'}],
      'KEY.Pd is not among the files chosen: choose it with the others; if it is lost, copy ' +
      'it from another copy of the files first.'],
    ['a missing TEST.TXT', (f) => f.delete('TEST.TXT'), {}, [{name: 'TEST.TXT', why: 'missing'}],
      'TEST.TXT is not among the files chosen: choose it with the others; if it is lost, copy ' +
      'it from another copy of the files first.'],
    ['a key file that is a folder', (f) => f.delete('KEY.Pd'), {},
      [{name: 'KEY.Pd', why: 'folder'}], 'KEY.Pd is a folder, not a file: put the key file ' +
      'of that name in its place, then choose the folder again.', folder],
    ['a folder of none of the files', (f) => f.clear(), {},
      [...scaleNames.map((n) => ({name: `KEY.${n}`, why: 'missing'})),
        {name: 'TEST.TXT', why: 'missing'}], 'The folder “keys” holds none of the fifteen ' +
      'files: choose the folder that holds KEY.F to KEY.L and TEST.TXT.', {...folder, dirs: []}],
    ['two names that match ignoring case', (f) => {
      f.set('KEY.HS', f.get('KEY.Hs'));
      f.set('key.hs', f.get('KEY.Hs'));
      f.delete('KEY.Hs');
    }, {}, [{name: 'KEY.Hs', why: 'several', several: ['KEY.HS', 'key.hs']}],
    'Several files are named KEY.Hs, in different cases (KEY.HS and key.hs): keep one, then ' +
      again],
    ['a UTF-16 key file, found by its case', (f) => {
      f.delete('KEY.F');
      f.set('key.f', Buffer.from('\xff\xfe1\x00.\x00', 'latin1'));
    }, {}, [{name: 'KEY.F', why: 'utf16'}], 'KEY.F is saved as UTF-16 text, which cannot be ' +
      'read: save it again with another encoding (in Notepad: Save as, then Encoding), then ' +
      again],
    ['a file changed on disk since it was chosen', (f) => f.set('KEY.Pd', big),
      {unreadable: 'KEY.Pd'}, [{name: 'KEY.Pd', why: 'changed'}], changed],
    ['a file changed once the listing has read it', (f) => f.set('KEY.Pd', big),
      {unreadable: 'KEY.Pd', readable: 1}, [{name: 'KEY.Pd', why: 'changed'}], changed],
    ['a file the browser cannot read', (f) => f.set('KEY.Si', big),
      {unreadable: 'KEY.Si', error: 'NotFoundError'}, [{name: 'KEY.Si', why: 'unreadable'}],
      'KEY.Si could not be read: ' + again],
  ];
  for (const [what, edit, faults, problems, said, choice] of cases) {
    const files = new Map(sample);
    edit(files);
    const done = await (await startWorker(faults))(files, choice);
    assert.deepEqual(done.problems, problems, what);
    assert.equal(done.todo, said, what);
    assert.deepEqual(done.messages, [], what);
    // The key sheet's rows tell a folder as missing, as the tool does.
    const rows = full.map((row) => {
      const problem = problems.find((p) => p.name === `KEY.${row.scale}`);
      return problem ? {scale: row.scale,
        problem: problem.why === 'folder' ? {...problem, why: 'missing'} : problem} : row;
    });
    assert.deepEqual(done.scales, rows, what);
  }
});

test('the worker: a megabyte of messages of no file, told as they are', async () => {
  const wrap = (g) => ({...g, run(module, files, args, sink) {
    if (args[1] !== '--check') return g.run(module, files, args, sink);
    sink.err(new Uint8Array(1 << 20).fill(120));
    sink.err(new TextEncoder().encode('\n'));
    return 2;
  }});
  const done = await (await startWorker({wrap}))(readFixture('examples/sample'));
  assert.deepEqual([done.messages.length, done.messages[0].length, done.problems],
    [1, 1 << 20, []]);
});

test('the worker: files read through its window, whitespace read again across it, ' +
  'listed whole', async () => {
  const files = readFixture('examples/sample');
  files.set('TEST.TXT', Buffer.from('Title\r\n1. a' + ' \t'.repeat(3 * 1024 * 1024) +
    'b\r\n2. c\r\n' + 'x'.repeat(5 * 1024 * 1024) + '\r\n'));
  const done = await (await startWorker())(files);
  assert.equal(done.listing.status, 0);
  assert.ok((await blobBytes(done.blob)).equals(run(files).out), 'the listing differs');
});
