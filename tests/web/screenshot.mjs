// Makes the README's pictures of the page, in headless Chromium (run it
// again when the page changes; CI does not):
//   - DIR/page.png: the sample, no problems found
//   - DIR/page-findings.png: the planted set of fixtures.mjs, its findings
//
//   (cd tests/web && npm ci) && node tests/web/screenshot.mjs build-web/itemkeys.html doc
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {chooseFiles, launch, openPage} from './browser.mjs';
import {plantedSet, readFixture, writeFiles} from './fixtures.mjs';

const [pagePath, out] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'itemkeys-screenshot-'));
const {browser, close} = await launch();
try {
  const shots = [['page.png', readFixture('examples/sample')],
    ['page-findings.png', plantedSet().files]];
  for (const [name, files] of shots) {
    const dir = path.join(scratch, name);
    writeFiles(dir, files);
    const {page} = await openPage(browser, pagePath, 900);
    // The pictures show one time of the check, whenever they are made.
    await page.evaluate(() => {
      const Real = Date;
      window.Date = class extends Real {
        constructor(...args) { super(...(args.length ? args : [2027, 0, 2, 10, 42, 7])); }
      };
    });
    await chooseFiles(page, [...files.keys()].map((n) => path.join(dir, n)));
    await page.setViewport({width: 900, height: 1200});
    await page.screenshot({path: path.join(out, name), type: 'png'});
    await page.close();
  }
} finally {
  await close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
