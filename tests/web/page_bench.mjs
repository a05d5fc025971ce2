// Times the page in headless Chromium against the native tool on two
// large inputs, and prints one table:
//   - keys: 64 MiB of key files (fourteen of "N. T" lines with CR LF, N from
//     1 to 999 at random) and the sample's TEST.TXT
//   - items: a 100 MiB TEST.TXT of 399 long items and the sample's keys
// A page's time runs from choosing the files to the end of its run (the
// findings shown), the page open and its module ready before, so that it
// is net of start-up; the native rows are the listing alone and the three
// runs the page makes (the listing, --check, --scales).  Rounds take each
// command in turn; a row gives the median of its rounds, its ratio to the
// native listing, and for a page the largest growth of its JS heaps.
//
//   node tests/web/page_bench.mjs EXECUTABLE LABEL=PAGE... [--rounds N]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launch, openPage, sampleHeaps} from './browser.mjs';
import {readFixture, scaleNames, writeBigItems, writeFiles} from './fixtures.mjs';

const args = process.argv.slice(2);
let rounds = 5;
const at = args.indexOf('--rounds');
if (at >= 0) rounds = Number(args.splice(at, 2)[1]);
const [exe, ...pageArgs] = args;
const pages = pageArgs.map((a) => a.split('='));
if (!exe || pages.length === 0 || pages.some((p) => p.length !== 2)) {
  console.error('usage: node tests/web/page_bench.mjs EXECUTABLE LABEL=PAGE... [--rounds N]');
  process.exit(2);
}

// Writes the fourteen key files of about MIB MiB in all into DIR.
function writeKeyFiles(dir, mib) {
  let seed = 19;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor(seed / 65536) % n;
  };
  let text = '';
  while (text.length < (mib * 1024 * 1024) / scaleNames.length) {
    text += `${1 + random(999)}. ${'TF'[random(2)]}\r\n`;
  }
  for (const name of scaleNames) fs.writeFileSync(path.join(dir, `KEY.${name}`), text);
}

// The seconds that COMMAND (an array) takes in DIR, its output discarded.
function timed(command, dir) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const child = spawn(command[0], command.slice(1),
      {cwd: dir, stdio: ['ignore', 'ignore', 'ignore']});
    child.on('error', reject);
    child.on('close', () => resolve(Number(process.hrtime.bigint() - started) / 1e9));
  });
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-page-bench-'));
const {browser, close} = await launch();
const rows = [];
try {
  const sample = readFixture('examples/sample');
  const cases = [];
  {
    const dir = path.join(work, 'keys');
    writeFiles(dir, new Map([['TEST.TXT', sample.get('TEST.TXT')]]));
    writeKeyFiles(dir, 64);
    cases.push(['64 MiB keys', dir]);
  }
  {
    const dir = path.join(work, 'items');
    writeFiles(dir, new Map([...sample].filter(([name]) => name !== 'TEST.TXT')));
    await writeBigItems(dir, 100);
    cases.push(['100 MiB items', dir]);
  }
  for (const [label, dir] of cases) {
    const names = fs.readdirSync(dir).sort();
    const bytes = names.reduce((sum, n) => sum + fs.statSync(path.join(dir, n)).size, 0);
    const commands = [
      ['itemkeys', () => timed([exe], dir)],
      ['itemkeys, --check, --scales', async () => (await timed([exe], dir)) +
        (await timed([exe, '--check'], dir)) + (await timed([exe, '--scales'], dir))],
      ...pages.map(([name, file]) => [`page ${name}`, async (heaps) => {
        const {page} = await openPage(browser, file);
        const sampler = await sampleHeaps(page);
        const input = await page.$('input#files');
        const started = process.hrtime.bigint();
        await input.uploadFile(...names.map((n) => path.join(dir, n)));
        await page.waitForSelector('body[data-state="done"]', {timeout: 600000});
        const seconds = Number(process.hrtime.bigint() - started) / 1e9;
        // Chromium alone tells its heaps.
        const grown = sampler && await sampler.stop();
        if (grown) heaps.push(grown.page + grown.worker);
        await page.close();
        return seconds;
      }]),
    ];
    const times = commands.map(() => []);
    const heaps = commands.map(() => []);
    for (let r = 0; r < rounds; ++r) {
      for (const [i, [, run]] of commands.entries()) times[i].push(await run(heaps[i]));
    }
    const median = (list) => {
      const s = [...list].sort((a, b) => a - b);
      return s[Math.floor(s.length / 2)];
    };
    const reference = median(times[0]);
    for (const [i, [name]] of commands.entries()) {
      const t = median(times[i]);
      const heap = heaps[i].length ? `${(Math.max(...heaps[i]) / 1048576).toFixed(1)} MiB` : '';
      rows.push(`${label.padEnd(14)} | ${name.padEnd(28)} | ` +
        `${(t * 1000).toFixed(0).padStart(7)} ms | ` +
        `${(bytes / t / 1e6).toFixed(0).padStart(5)} MB/s | ` +
        `${(t / reference).toFixed(2).padStart(6)} | ${heap}`);
    }
  }
} finally {
  await close();
  fs.rmSync(work, {recursive: true, force: true});
}
console.log('case           | command                      |     median |   speed  | ratio  | ' +
  `JS heap growth (${rounds} rounds)`);
for (const row of rows) console.log(row);
