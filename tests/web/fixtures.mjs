// Inputs that the module's tests and the page's tests share: the stored
// fixtures, read as they stand, and a clean set of files with two defects
// planted at known lines, with the findings of the check on it.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const sourceDir = process.env.ITEMKEYS_SOURCE_DIR ||
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The fourteen scales with key files, as src/tables.cc names them (its Q,
// which has none, left out).
export const scaleNames = fs.readFileSync(path.join(sourceDir, 'src/tables.cc'), 'ascii')
  .match(/scale_names\[scale_count\] = \{([^}]*)\}/)[1].match(/"[^"]*"/g)
  .map((name) => name.slice(1, -1)).slice(1);

// The stored fixtures with their listings, relative to the source tree.
export const storedFixtures = [
  ['tests/data/basic', 'tests/data/basic.out'],
  ['tests/data/over', 'tests/data/over.out'],
  ['tests/data/noitems', 'tests/data/noitems.out'],
  ['examples/sample', 'examples/sample-listing.txt'],
];

// The files of the directory DIR (relative to the source tree): a Map of
// name to bytes.
export function readFixture(dir) {
  const files = new Map();
  for (const name of fs.readdirSync(path.join(sourceDir, dir)).sort())
    files.set(name, fs.readFileSync(path.join(sourceDir, dir, name)));
  return files;
}

export function readStored(file) {
  return fs.readFileSync(path.join(sourceDir, file));
}

// Each key file keys three items of its own after a heading; KEY.Hy has a
// line with no dot (line 5) and keys item 51 again (line 6); TEST.TXT lacks
// item 300.  FINDINGS is what the check says of it, one line each.
export function plantedSet() {
  const files = new Map();
  scaleNames.forEach((name, i) => {
    const s = i + 1;
    let keys = `Scale ${name} key\r\n`;
    for (let k = 1; k <= 3; ++k) keys += `${10 * s + k}. ${'TF'[k % 2]}\r\n`;
    if (name === 'Hy') keys += '52 T\r\n51. T\r\n';
    files.set(`KEY.${name}`, Buffer.from(keys, 'latin1'));
  });
  let items = 'A title\r\n';
  for (let k = 1; k < 400; ++k) if (k !== 300) items += `${k}. Statement ${k}.\r\n`;
  files.set('TEST.TXT', Buffer.from(items, 'latin1'));
  const findings = [
    'KEY.Hy:5: error: no "." after the item number; the line is not read; make it "52. T"',
    'KEY.Hy:6: warning: item 51 again: answer "T" replaces "F" from line 2',
    'TEST.TXT:301: error: item 300 begins with "301"; items are counted by position, ' +
      'so it gets the keys of item 300',
    'TEST.TXT: error: only 398 item lines; item 399 is not listed',
  ];
  return {files, findings};
}

// Writes the files FILES (a Map) into the new directory DIR.
export function writeFiles(dir, files) {
  fs.mkdirSync(dir, {recursive: true});
  for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
}

// Writes a TEST.TXT of about MIB MiB into DIR: a title, then 399 items of
// words, each some 1/399 of the whole.
export async function writeBigItems(dir, mib) {
  const words = [];
  for (let i = 0; words.join(' ').length < 4096; ++i)
    words.push('word'.slice(0, 1 + (i * 7) % 4) + (i % 10));
  const chunk = Buffer.from(words.join(' ') + ' ');
  const perItem = Math.ceil((mib * 1024 * 1024) / 399 / chunk.length);
  const out = fs.createWriteStream(path.join(dir, 'TEST.TXT'));
  const write = (b) =>
    (out.write(b) ? Promise.resolve() : new Promise((r) => out.once('drain', r)));
  await write('A large invented questionnaire\r\n');
  for (let k = 1; k <= 399; ++k) {
    await write(`${k}. `);
    for (let i = 0; i < perItem; ++i) await write(chunk);
    await write('end.\r\n');
  }
  await new Promise((resolve) => out.end(resolve));
}
