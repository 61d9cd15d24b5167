// The page in a real browser: Debian's Chromium, headless, driven by
// playwright-core against the page served from 127.0.0.1. Documents are
// given to the page's folder input and by a drop; the zip it gives is
// unpacked and set beside what the Linux build writes for the same folder;
// a document too large for a worker's memory lies between good ones; the
// page asks for nothing but its own files; a screenshot is taken to look at.
// Usage: node test_page.js PAGE_DIR LINUX_BUILD CORPUS HOSTILE_DOC OUT_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const {servePage, launchChromium} = require('./page_server');

const [pageDir, linuxBuild, corpus, hostile, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); console.log(`${ok ? 'PASS' : 'FAIL'}: ${what}`); };

// The Linux build's pictures for a folder, as the page lays them out.
function linuxRun(folder, format, into) {
  fs.rmSync(into, {recursive: true, force: true});
  fs.mkdirSync(into, {recursive: true});
  try {
    execFileSync(path.join(linuxBuild, 'bin', 'glintmark-extract'),
                 ['-q', '--format', format, '--out', into, '--keep-folders', '--manifest', path.join(into, 'manifest.jsonl'), folder],
                 {stdio: ['ignore', 'ignore', 'pipe']});
  } catch (e) { /* damaged documents: exit 1, as the page's run */ }
}

function filesUnder(root) {
  const out = [];
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir)) {
      const full = path.join(dir, name);
      if (fs.statSync(full).isDirectory()) walk(full); else out.push(path.relative(root, full));
    }
  };
  walk(root);
  return out.sort();
}

// The share of a picture's pixels that differ by more than 8 % of full scale.
function differingShare(a, b) {
  let count;
  try {
    execFileSync('compare', ['-metric', 'AE', '-fuzz', '8%', a, b, 'null:'], {stdio: ['ignore', 'ignore', 'pipe']});
    count = 0;
  } catch (e) { count = Number(String(e.stderr).trim().split(/\s+/)[0]); }
  const [w, h] = execFileSync('identify', ['-format', '%w %h', a]).toString().split(' ').map(Number);
  return Number.isFinite(count) ? count / (w * h) : 1;
}

// Pictures whose pixels may differ, and how much: a metafile's text is drawn
// with the fonts each build has.
const allowed = [[/EMPTY1A-13\./, 0.02, "a metafile's text in the fonts each build has"]];

function compareWithLinux(zipDir, linuxDir, label) {
  const page = filesUnder(zipDir), linux = filesUnder(linuxDir);
  check(JSON.stringify(page) === JSON.stringify(linux),
        `${label}: the zip holds the Linux build's ${linux.length} files under the same names (page: ${page.length})`);
  let sameBytes = 0, samePixels = 0;
  const worse = [];
  for (const name of linux.filter((n) => page.includes(n) && n !== 'manifest.jsonl')) {
    const a = path.join(linuxDir, name), b = path.join(zipDir, name);
    if (fs.readFileSync(a).equals(fs.readFileSync(b))) { sameBytes++; continue; }
    const share = differingShare(a, b);
    const [, most, why] = allowed.find(([pattern]) => pattern.test(name)) || [null, 0, null];
    if (share <= most && share <= 0.02) samePixels++;
    else if (share === 0) samePixels++;
    else worse.push(`${name} (${(share * 100).toFixed(2)} % of its pixels${why ? `; allowed ${most * 100} %: ${why}` : ''})`);
  }
  console.log(`${label}: ${sameBytes} files byte for byte the Linux build's, ${samePixels} within a few pixels' shading`);
  check(worse.length === 0, `${label}: no picture differs from the Linux build's beyond a few pixels' shading ${worse.slice(0, 5)}`);
  // The manifests say the same of every placement: paths relative to each
  // run's own folders, and each written file's digest where the bytes are the same.
  let librariesWords = 0;
  const normal = (file, documentsRoot, filesRoot) => fs.readFileSync(file, 'utf8').trim().split('\n').map((line) => {
    const entry = JSON.parse(line);
    entry.document = path.relative(documentsRoot, path.resolve(documentsRoot, entry.document));
    if (entry.file && filesRoot) entry.file = path.relative(filesRoot, entry.file);
    if (entry.error) {
      entry.error = entry.error.split(`"${documentsRoot}/`).join('"/'); // the documents' folder named
      // The image libraries' own words on a damaged picture, which the
      // browser's engine cannot catch apart from its own lines.
      if (/ \(lib(png|jpeg|tiff): [^)]*\)$/.test(entry.error)) {
        entry.error = entry.error.replace(/ \(lib(png|jpeg|tiff): [^)]*\)$/, '');
        librariesWords++;
      }
    }
    delete entry.file_sha256;
    return JSON.stringify(entry);
  });
  // The page's paths are relative to the archive (files) and to the folder
  // the chosen folder lies in (documents).
  const pageLines = normal(path.join(zipDir, 'manifest.jsonl'), path.dirname(corpus), null);
  const linuxLines = normal(path.join(linuxDir, 'manifest.jsonl'), path.dirname(corpus), linuxDir);
  const first = pageLines.findIndex((line, i) => line !== linuxLines[i]);
  if (first >= 0) console.log(`  first difference, line ${first + 1}:\n  page:  ${pageLines[first]}\n  Linux: ${linuxLines[first]}`);
  check(JSON.stringify(pageLines) === JSON.stringify(linuxLines),
        `${label}: the manifest holds the Linux build's ${linuxLines.length} lines (page: ${pageLines.length}), `
        + `but for the image libraries' words in ${librariesWords} damaged pictures' reasons on Linux`);
}

async function runPage(browser, base, format, give, label) {
  const context = await browser.newContext({acceptDownloads: true, viewport: {width: 1100, height: 900}});
  const page = await context.newPage();
  const outside = [];
  page.on('request', (r) => { if (!r.url().startsWith(base)) outside.push(r.url()); });
  context.on('request', (r) => { if (!r.url().startsWith(base) && !r.url().startsWith('blob:')) outside.push(r.url()); });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(base + '/');
  await page.check(`input[name=format][value=${format}]`);
  await give(page);
  // Started from the keyboard: the focused button takes Enter.
  await page.focus('#start');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /documents? read, .* written/.test(document.getElementById('status').textContent),
                             null, {timeout: 600000});
  const summary = await page.textContent('#status');
  console.log(`${label}: ${summary}`);
  check(problems.length === 0, `${label}: the page ran without errors of its own ${problems.slice(0, 3)}`);
  const foreign = outside.filter((u) => !u.startsWith('blob:'));
  check(foreign.length === 0, `${label}: nothing asked for but the page's own files ${foreign.slice(0, 3)}`);
  return {context, page, summary};
}

async function downloadZip(page, into) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-all')]);
  const zip = path.join(os.tmpdir(), `glintmark-page-${process.pid}.zip`);
  await download.saveAs(zip);
  fs.rmSync(into, {recursive: true, force: true});
  fs.mkdirSync(into, {recursive: true});
  execFileSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, into]);
  fs.rmSync(zip);
}

(async () => {
  const server = await servePage(pageDir);
  const base = server.base;
  const browser = await launchChromium();
  fs.mkdirSync(outDir, {recursive: true});
  try {
    // The whole corpus through the folder input, as BMP and as stored.
    for (const format of ['bmp', 'original']) {
      const label = `corpus as ${format}`;
      const {context, page} = await runPage(browser, base, format,
        (p) => p.setInputFiles('#choose-folder', corpus), label);
      if (format === 'bmp') await page.screenshot({path: path.join(outDir, 'page.png'), fullPage: false});
      await downloadZip(page, path.join(outDir, `page-${format}`));
      linuxRun(corpus, format, path.join(outDir, `linux-${format}`));
      compareWithLinux(path.join(outDir, `page-${format}`, ''), path.join(outDir, `linux-${format}`), label);
      await context.close();
    }
    // A drop of three documents, the middle one too large for a worker's
    // memory: it alone fails, told, and the next is read whole in a fresh
    // worker; a file that is no Publisher document, dropped with them, is told.
    const good = ['real/kananga5-publication6.pub', 'libmspub-test/2.0/wizard3.pub'].map((p) => path.join(corpus, p));
    const dropped = [good[0], hostile, good[1]];
    const {context, page, summary} = await runPage(browser, base, 'bmp', async (p) => {
      const files = dropped.map((f) => ({name: path.basename(f), bytes: [...fs.readFileSync(f)]}));
      files.push({name: 'notes.txt', bytes: [...Buffer.from('not a document\n')]});
      await p.evaluate((files) => {
        const transfer = new DataTransfer();
        for (const f of files) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
        document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
      }, files);
      await p.waitForFunction(() => document.querySelectorAll('#documents > li').length === 4);
    }, 'a drop with a memory bomb between good documents');
    const states = await page.$$eval('#documents > li', (items) => items.map((li) => ({
      state: li.querySelector('.document-state').textContent,
      messages: [...li.querySelectorAll('.message')].map((m) => m.textContent),
      pictures: li.querySelectorAll('.thumbnails li').length})));
    const alone = (doc) => {
      const into = path.join(outDir, 'alone');
      linuxRun(doc, 'bmp', into);
      return filesUnder(into).filter((n) => n !== 'manifest.jsonl').length;
    };
    check(states[0].pictures === alone(good[0]) && states[2].pictures === alone(good[1]) && states[0].messages.length === 0
          && states[2].messages.length === 0, `the good documents around it gave what they give alone (${states[0].pictures}, ${states[2].pictures})`);
    check(states[1].messages.length === 1 && /Out of memory: the document needs more than the 2048 MB memory limit/.test(states[1].messages[0]),
          `the memory bomb is told once, by name: ${states[1].messages[0]}`);
    check(/3 documents read, .* 1 document failed/.test(summary), `the summary counts the one that failed: ${summary}`);
    check(states[3].messages.length === 1 && /notes\.txt: not read: it is not a Publisher document/.test(states[3].messages[0]),
          `a dropped file that is no document is told: ${states[3].messages[0]}`);
    await page.screenshot({path: path.join(outDir, 'page-with-failure.png'), fullPage: true});
    // A phone's width: nothing wider than the screen.
    await page.setViewportSize({width: 390, height: 844});
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(wide <= 390, `the page fits a phone's width (${wide} pixels wide at 390)`);
    await page.screenshot({path: path.join(outDir, 'page-phone.png'), fullPage: false});
    // Offline once loaded: the page comes back from its own keeping with no server.
    await page.reload();
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller);
    await context.setOffline(true);
    await page.reload();
    check(await page.isVisible('#start'), 'the page loads offline once it has been loaded');
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
  const foreign = server.requested.filter((p) => !/^\/(|index\.html|page\.css|page\.js|zip\.js|worker\.js|service-worker\.js|glintmark-engine\.(js|wasm)|glintmark\.(svg|webmanifest))$/.test(p));
  check(foreign.length === 0, `the server was asked only for the page's own files ${foreign.slice(0, 3)}`);
  console.log(failures.length ? `test-web: ${failures.length} checks failed` : 'test-web: every check passed');
  process.exit(failures.length ? 1 : 0);
})().catch((error) => { console.error(error); process.exit(2); });
