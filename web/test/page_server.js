// What the page's tests and benchmarks share: the page's files served from
// 127.0.0.1 (each request noted), and Debian's Chromium started headless.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {chromium} = require('playwright-core');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
               '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json'};

// Serves pageDir; resolves to {base, requested, close}.
async function servePage(pageDir) {
  const requested = [];
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://127.0.0.1').pathname;
    requested.push(pathname);
    const file = path.join(pageDir, pathname === '/' ? 'index.html' : path.normalize(pathname));
    if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {base: `http://127.0.0.1:${server.address().port}`, requested, close: () => server.close()};
}

// Chromium from GLINTMARK_CHROMIUM or PATH, headless, asking nothing of the
// network of its own; its sandbox off only for root, where it cannot start with it.
function launchChromium() {
  let executablePath = process.env.GLINTMARK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    if (executablePath) break;
    if (fs.existsSync(path.join(dir, 'chromium'))) executablePath = path.join(dir, 'chromium');
  }
  if (!executablePath) throw new Error('chromium is not on PATH (Debian package chromium)');
  return chromium.launch({executablePath, chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync']});
}

module.exports = {servePage, launchChromium};
