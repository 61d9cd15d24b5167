// The page's figures for make bench: the engine's download, compressed; the
// time until the page is ready (its engine compiled); and the corpus read in
// the browser (through the folder input, JPEG 85) against the Linux command
// line over the same folder. Best of three each.
// Usage: node bench_page.js PAGE_DIR LINUX_BUILD CORPUS
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {execFileSync} = require('child_process');
const {servePage, launchChromium} = require('./page_server');

const [pageDir, linuxBuild, corpus] = process.argv.slice(2).map((p) => path.resolve(p));
(async () => {
  const engineFiles = ['glintmark-engine.wasm', 'glintmark-engine.js', 'worker.js', 'page.js', 'zip.js', 'index.html', 'page.css'];
  const raw = engineFiles.reduce((n, f) => n + fs.statSync(path.join(pageDir, f)).size, 0);
  const gzipped = engineFiles.reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), {level: 9}).length, 0);
  const brotli = engineFiles.reduce((n, f) => n + zlib.brotliCompressSync(fs.readFileSync(path.join(pageDir, f))).length, 0);
  console.log(`download: ${(raw / 1048576).toFixed(1)} MB, ${(gzipped / 1048576).toFixed(1)} MB gzipped, `
              + `${(brotli / 1048576).toFixed(1)} MB with Brotli`);
  const server = await servePage(pageDir);
  const base = server.base;
  const browser = await launchChromium();
  const ready = [], reading = [], linux = [];
  for (let run = 0; run < 3; run++) {
    // A first visit each time: nothing kept from an earlier one.
    const context = await browser.newContext();
    const page = await context.newPage();
    const start = Date.now();
    await page.goto(base + '/');
    await page.waitForFunction(() => document.body.dataset.engine === 'ready');
    ready.push(Date.now() - start);
    await page.setInputFiles('#choose-folder', corpus);
    const begun = Date.now();
    await page.click('#start');
    await page.waitForFunction(() => /documents? read, .* written/.test(document.getElementById('status').textContent),
                               null, {timeout: 600000});
    reading.push(Date.now() - begun);
    await context.close();
    const out = fs.mkdtempSync('/tmp/glintmark-bench-page-');
    const t0 = Date.now();
    try {
      execFileSync(path.join(linuxBuild, 'bin', 'glintmark-extract'), ['-q', '--out', out, '--keep-folders', corpus],
                   {stdio: 'ignore'});
    } catch (e) { /* the damaged documents: exit 1 */ }
    linux.push(Date.now() - t0);
    fs.rmSync(out, {recursive: true, force: true});
  }
  await browser.close();
  server.close();
  const best = (xs) => Math.min(...xs);
  console.log(`ready (the page loaded and its engine compiled, a first visit): ${best(ready)} ms`);
  console.log(`the corpus (JPEG 85): in the browser ${best(reading)} ms, the Linux command line ${best(linux)} ms `
              + `(${(best(reading) / best(linux)).toFixed(1)}x; target <= 3x)`);
})().catch((error) => { console.error(error); process.exit(2); });
