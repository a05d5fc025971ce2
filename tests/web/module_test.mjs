// The page's module under node, through the page's own glue, with files
// held in memory as the page's worker holds them: the stored fixtures'
// listings byte for byte, the failures a page can meet (missing, ambiguous
// and unreadable files, output that cannot be written) with their messages
// and status, the check, the options, and long inputs read in blocks.
//
//   ITEMKEYS_WASM=build-web/itemkeys.wasm node --test tests/web/module_test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import glue from '../../web/glue.js';
import {plantedSet, readFixture, readStored, scaleNames, sourceDir, storedFixtures, writeFiles} from './fixtures.mjs';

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
    if (name === faults.unreadable) file.read = () => { throw Object.assign(new Error('unreadable'), {errno: faults.errno}); };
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
    'byte order marks': edited(basic, {edit: (n, b) => (n === 'TEST.TXT' || n === 'KEY.F' ? Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), b]) : b)}),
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
    ['missing item file', without('TEST.TXT'), {}, 'itemkeys: TEST.TXT: No such file or directory\n'],
    ['several key files missing', without('KEY.Hs', 'KEY.L', 'TEST.TXT'), {},
      'itemkeys: KEY.Hs: No such file or directory\nitemkeys: KEY.L: No such file or directory\n' +
      'itemkeys: TEST.TXT: No such file or directory\n'],
    ['several names match', new Map([...without('KEY.Hs'), ['KEY.HS', Buffer.alloc(0)], ['key.hs', Buffer.alloc(0)]]), {},
      'itemkeys: KEY.Hs: several files match ignoring case\n'],
    ['a file the browser cannot read', basic, {unreadable: 'KEY.F'}, 'itemkeys: KEY.F: Input/output error\n'],
    ['a file found by its case, unreadable', edited(basic, {rename: (n) => (n === 'KEY.Pt' ? 'key.pt' : n)}),
      {unreadable: 'key.pt', errno: 21}, 'itemkeys: key.pt: Is a directory\n'],
    ['output that cannot be written', basic, {writeErrno: 28}, 'itemkeys: write error: No space left on device\n'],
    ['UTF-16 text', edited(basic, {edit: (n, b) => (n === 'TEST.TXT' ? Buffer.from('\xff\xfe1\x00.\x00', 'latin1') : b)}), {},
      'itemkeys: TEST.TXT: UTF-16 text; save it as plain text (ANSI or DOS)\n'],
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
  assert.ok(r.out.equals(readStored('tests/data/sample-scales.txt')), 'the key sheet differs from tests/data/sample-scales.txt');
  sample.delete('KEY.Pd');
  const missing = run(sample, ['--scales']);
  assert.deepEqual([missing.status, missing.out.length, missing.err], [1, 0, 'itemkeys: KEY.Pd: No such file or directory\n']);
});

test('--help and --version', () => {
  const help = run(new Map(), ['--help']);
  assert.equal(help.status, 0);
  assert.match(decoder.decode(help.out), /^Usage: itemkeys \[--check \| --help \| --version\]\n/);
  const version = run(new Map(), ['--check', '--version']);
  assert.equal(version.status, 0);
  assert.match(decoder.decode(version.out), /^itemkeys \d+\.\d+\n/);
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
    const want = execFileSync('python3', [path.join(sourceDir, 'tests/reference_listing'), dir], {maxBuffer: 1 << 30});
    const reads = {count: 0, big: 0};
    const r = run(files, [], {}, reads);
    assert.deepEqual([r.status, r.err], [0, '']);
    assert.ok(r.out.equals(want), 'the listing differs from the reference');
    assert.equal(reads.big, 0, 'a read larger than a block');
    assert.ok(reads.count > files.get('TEST.TXT').length / (256 * 1024), 'the item file was not read in blocks');
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('the names the page lists, in the order the tool reads them', () => {
  assert.deepEqual(glue.expectedNames(compiled), [...scaleNames.map((n) => `KEY.${n}`), 'TEST.TXT']);
});
