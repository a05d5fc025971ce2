// Makes doc/page.png, the README's picture of the page with the sample's
// listing, in headless Chromium (run it again when the page changes; CI
// does not):
//
//   (cd tests/web && npm ci) && node tests/web/screenshot.mjs build-web/itemkeys.html doc/page.png
import fs from 'node:fs';
import path from 'node:path';

import {chooseFiles, launch, openPage} from './browser.mjs';
import {sourceDir} from './fixtures.mjs';

const [pagePath, out] = process.argv.slice(2);
const {browser, close} = await launch();
try {
  const {page} = await openPage(browser, pagePath, 900);
  const sample = path.join(sourceDir, 'examples/sample');
  await chooseFiles(page, fs.readdirSync(sample).sort().map((name) => path.join(sample, name)));
  await page.setViewport({width: 900, height: 1200});
  await page.screenshot({path: out, type: 'png'});
} finally {
  await close();
}
