// Makes the README's pictures of the page, in headless Chromium (run it
// again when the page changes; CI does not):
//   - DIR/page.png: the sample, no problems found
//   - DIR/page-findings.png: the planted set of fixtures.mjs, its findings
//   - DIR/page-scores.png: the sample's answer sheets scored
//
//   (cd tests/web && npm ci) && node tests/web/screenshot.mjs build-web/itemkeys.html doc
//
// WIDTHxHEIGHT and a colour scheme after DIR take the first screen alone,
// in that window and scheme, into DIR/NAME-WIDTH-SCHEME.png (ITEMKEYS_BROWSER
// names the engine, as for the tests):
//
//   node tests/web/screenshot.mjs build-web/itemkeys.html /tmp 360x740 dark
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {awaitRun, chooseFiles, launch, openPage} from './browser.mjs';
import {plantedSet, readFixture, writeFiles} from './fixtures.mjs';

const [pagePath, out, size, scheme = 'light'] = process.argv.slice(2);
const [width, height] = size ? size.split('x').map(Number) : [900, 1200];
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-screenshot-'));
const {browser, close} = await launch();
try {
  const sample = readFixture('examples/sample');
  const sheets = sample.get('ANSWERS.CSV');
  sample.delete('ANSWERS.CSV');
  const shots = [['page', sample], ['page-findings', plantedSet().files],
    ['page-scores', sample, sheets]];
  for (const [name, files, answers] of shots) {
    const dir = path.join(scratch, name);
    writeFiles(dir, files);
    const {page} = await openPage(browser, pagePath, size ? width : 900, scheme, size && height);
    // The pictures show one time of the check, whenever they are made.
    await page.evaluate(() => {
      const Real = Date;
      window.Date = class extends Real {
        constructor(...args) { super(...(args.length ? args : [2027, 0, 2, 10, 42, 7])); }
      };
    });
    await chooseFiles(page, [...files.keys()].map((n) => path.join(dir, n)));
    if (answers) {
      const file = path.join(scratch, 'ANSWERS.CSV');
      fs.writeFileSync(file, answers);
      const input = await page.$('input#answers');
      await awaitRun(page, () => input.uploadFile(file));
    }
    // The page brings the outcome into sight once it is laid out.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() =>
      requestAnimationFrame(resolve))));
    if (!size) await page.setViewport({width, height});
    await page.screenshot({path: path.join(out,
      size ? `${name}-${width}-${scheme}.png` : `${name}.png`), type: 'png'});
    await page.close();
  }
} finally {
  await close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
