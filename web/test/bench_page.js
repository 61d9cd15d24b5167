// The page's figures for make bench: the engine's download, compressed; the
// time until the page is ready (its engine compiled); and the corpus read in
// the browser (through the folder input, JPEG 85) against the Linux command
// line over the same folder. Best of three each.
// Usage: node bench_page.js PAGE_DIR LINUX_BUILD CORPUS
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const {execFileSync} = require('child_process');
const {chromium} = require('playwright-core');

const [pageDir, linuxBuild, corpus] = process.argv.slice(2).map((p) => path.resolve(p));
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
               '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json'};
const server = http.createServer((request, response) => {
  const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
  const file = path.join(pageDir, pathname === '/' ? 'index.html' : path.normalize(pathname));
  if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(response);
});

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':'))
    if (fs.existsSync(path.join(dir, 'chromium'))) return path.join(dir, 'chromium');
  throw new Error('chromium is not on PATH');
}

(async () => {
  const engineFiles = ['glintmark-engine.wasm', 'glintmark-engine.js', 'worker.js', 'page.js', 'zip.js', 'index.html', 'page.css'];
  const raw = engineFiles.reduce((n, f) => n + fs.statSync(path.join(pageDir, f)).size, 0);
  const gzipped = engineFiles.reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(path.join(pageDir, f)), {level: 9}).length, 0);
  const brotli = engineFiles.reduce((n, f) => n + zlib.brotliCompressSync(fs.readFileSync(path.join(pageDir, f))).length, 0);
  console.log(`download: ${(raw / 1048576).toFixed(1)} MB, ${(gzipped / 1048576).toFixed(1)} MB gzipped, `
              + `${(brotli / 1048576).toFixed(1)} MB with Brotli`);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({executablePath: chromiumPath(), chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync']});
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
