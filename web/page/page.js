// The page: documents chosen or dropped, each read in a Web Worker of its own
// by the engine (glintmark-extract built for the browser), every picture
// shown as it is written, and all of them downloaded as one zip laid out as
// glintmark-extract --keep-folders lays them out, with the run's manifest.
'use strict';

// As the desktop reader allows one document: its time, and its memory (the
// engine's own ceiling, 2 GB, past which it ends).
const secondsPerDocument = 60;
const memoryMegabytes = 2048;
const readersAtOnce = Math.max(1, Math.min(4, navigator.hardwareConcurrency || 1));

const documents = [];   // {root, path, file, item, state, pictures: [], lines: [], messages: []}
let engine = null;      // the compiled engine, shared by every worker
// Compiled while the visitor chooses documents; the page says when it is ready.
const engineReady = WebAssembly.compileStreaming(fetch('glintmark-engine.wasm'));
engineReady.then(() => { document.body.dataset.engine = 'ready'; },
                 () => { document.body.dataset.engine = 'failed'; });
let running = false;
let summary = '';       // what the last run came to

const $ = (id) => document.getElementById(id);
const list = $('documents');
const status = $('status');

function say(text) { status.textContent = text; }

function plural(n, one, many) { return `${n} ${n === 1 ? one : many}`; }

// A document once: its folder (the one dropped or chosen, or "Documents" for
// documents chosen alone) and its path inside it.
function addDocument(root, path, file) {
  // A folder's other files are passed over, as the command line's folder
  // scan passes them over; a file chosen or dropped alone is told.
  const publisher = /\.pub$/i.test(path);
  if ((!publisher && root !== 'Documents') || documents.some((d) => d.root === root && d.path === path)) return;
  // Two documents at the same place in their folders would give pictures of
  // the same names in the zip: the later one is told, not read.
  const namesake = documents.find((d) => d.path === path && !d.skipped);
  const item = document.createElement('li');
  const name = document.createElement('span');
  name.className = 'document-name';
  name.textContent = root === 'Documents' ? path : `${root}/${path}`;
  const state = document.createElement('span');
  state.className = 'document-state';
  state.textContent = 'waiting';
  const messages = document.createElement('div');
  const pages = document.createElement('div');
  item.append(name, state, messages, pages);
  list.append(item);
  const doc = {root, path, file, item, stateLine: state, messageBox: messages, pageBox: pages,
               pictures: [], lines: [], messages: [], done: false};
  documents.push(doc);
  if (!publisher) {
    showMessage(doc, `${name.textContent}: not read: it is not a Publisher document (.pub)`);
    setState(doc, 'not read', true);
    doc.done = doc.skipped = true;
  } else if (namesake) {
    showMessage(doc, `${name.textContent}: not read: its pictures would take the names of those of `
                     + `${namesake.item.querySelector('.document-name').textContent}; read it on its own`);
    setState(doc, 'not read', true);
    doc.done = doc.skipped = true;
  }
}

function documentsChanged() {
  const waiting = documents.filter((d) => !d.done).length;
  $('start').disabled = running || waiting === 0;
  $('clear').disabled = running || documents.length === 0;
  if (!running) say(waiting ? `${plural(waiting, 'document', 'documents')} to read. Start when ready.`
                            : 'Choose or drop documents to begin.');
}

$('choose-documents').addEventListener('change', (event) => {
  for (const file of event.target.files) addDocument('Documents', file.name, file);
  event.target.value = '';
  documentsChanged();
});

$('choose-folder').addEventListener('change', (event) => {
  for (const file of event.target.files) {
    const [root, ...rest] = file.webkitRelativePath.split('/');
    addDocument(root, rest.join('/'), file);
  }
  event.target.value = '';
  documentsChanged();
});

// A dropped folder is walked whole; its entries come a batch at a time.
async function walkEntry(entry, root, prefix) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    addDocument(root, prefix + entry.name, file);
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (!batch.length) break;
    for (const child of batch) await walkEntry(child, root, prefix + entry.name + '/');
  }
}

const dropZone = $('drop-zone');
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
}
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) dropZone.classList.remove('over');
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  const items = [...event.dataTransfer.items].filter((i) => i.kind === 'file');
  const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
  const files = items.map((i) => i.getAsFile());
  for (let i = 0; i < items.length; i++) {
    if (entries[i] && entries[i].isDirectory) {
      // The dropped folder is the root: its documents keep their folders under it.
      const reader = entries[i].createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (!batch.length) break;
        for (const child of batch) await walkEntry(child, entries[i].name, '');
      }
    } else if (files[i]) {
      addDocument('Documents', files[i].name, files[i]);
    }
  }
  documentsChanged();
});

function chosen(name) { return document.querySelector(`input[name=${name}]:checked`).value; }

function options() {
  const quality = Math.round(Number($('quality').value));
  return {format: chosen('format'), names: chosen('names'),
          quality: quality >= 1 && quality <= 100 ? quality : 85};
}

// A picture's file, kept for the zip, with its thumbnail under its page.
function showPicture(doc, entry, bytes) {
  const relative = entry.file.replace(/^\/pictures\//, '');
  const extension = relative.split('.').pop().toLowerCase();
  const types = {jpg: 'image/jpeg', png: 'image/png', bmp: 'image/bmp', gif: 'image/gif'};
  // Kept once, as the blob the thumbnail and the downloads read.
  const blob = new Blob([bytes], {type: types[extension] || 'application/octet-stream'});
  const url = URL.createObjectURL(blob);
  doc.pictures.push({name: relative, blob, url});
  const page = entry.page ?? 0;
  let group = doc.pageBox.querySelector(`[data-page="${page}"]`);
  if (!group) {
    group = document.createElement('section');
    group.className = 'page-pictures';
    group.dataset.page = page;
    const heading = document.createElement('h3');
    heading.textContent = page ? `Page ${page}` : 'Not on a page';
    const thumbnails = document.createElement('ul');
    thumbnails.className = 'thumbnails';
    group.append(heading, thumbnails);
    doc.pageBox.append(group);
  }
  const item = document.createElement('li');
  const figure = document.createElement('figure');
  const label = `Shape ${entry.number}${entry.inserted_name ? `, inserted as ${entry.inserted_name}` : ''}`;
  if (types[extension]) {
    const image = document.createElement('img');
    image.src = url;
    image.alt = label;
    image.loading = 'lazy';
    figure.append(image);
  } else {
    const box = document.createElement('div');
    box.className = 'no-preview';
    box.textContent = `${extension.toUpperCase()} file`;
    box.setAttribute('role', 'img');
    box.setAttribute('aria-label', label);
    figure.append(box);
  }
  const caption = document.createElement('figcaption');
  const link = document.createElement('a');
  link.href = url;
  link.download = relative.split('/').pop();
  link.textContent = relative.split('/').pop();
  link.title = `Download ${link.download}`;
  caption.append(link);
  figure.append(caption);
  item.append(figure);
  group.querySelector('.thumbnails').append(item);
}

function showMessage(doc, line) {
  doc.messages.push(line);
  const message = document.createElement('p');
  message.className = 'message';
  message.textContent = line;
  doc.messageBox.append(message);
}

function setState(doc, text, failed) {
  doc.stateLine.textContent = text;
  doc.stateLine.classList.toggle('failed', !!failed);
}

// Workers that read their last document to its end wait for the next one,
// as the desktop's readers do; one whose document crashed it, took all its
// memory or ran past its time is ended, and the next document gets a fresh one.
const idleWorkers = [];
let jobs = 0;
function takeWorker() { return idleWorkers.pop() || new Worker('worker.js'); }

// Reads one document in a worker: resolves when it is done, however it ends.
function readDocument(doc) {
  return new Promise(async (resolve) => {
    const shown = `/${doc.root}/${doc.path}`;
    setState(doc, 'reading…');
    let bytes;
    try {
      bytes = await doc.file.arrayBuffer();
    } catch (error) {
      // Moved or deleted since it was chosen.
      showMessage(doc, `glintmark-extract: ${shown}: cannot be read: ${error.message || error}`);
      setState(doc, 'not read', true);
      doc.done = true;
      resolve();
      return;
    }
    const worker = takeWorker();
    let finished = false;
    const finish = (failedWith, workerWhole) => {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      worker.onmessage = worker.onerror = null;
      if (workerWhole) idleWorkers.push(worker); else worker.terminate();
      if (failedWith) showMessage(doc, `glintmark-extract: ${shown}: ${failedWith}`);
      const count = plural(doc.pictures.length, 'picture', 'pictures');
      setState(doc, doc.messages.length ? `${count} written; not all is well` : `${count} written`,
               doc.messages.length > 0);
      doc.done = true;
      resolve();
    };
    const stopped = (why) => `The built-in reader stopped while reading the document: ${why} (error 462)`;
    const timer = setTimeout(() => finish(stopped(
      `reading took longer than the limit of ${secondsPerDocument} seconds per document`)), secondsPerDocument * 1000);
    const job = ++jobs;
    worker.onmessage = ({data}) => {
      if (data.job !== job) return; // news of an earlier document of this worker's
      switch (data.kind) {
        case 'picture':
          doc.lines.push(data.line);
          showPicture(doc, data.entry, data.bytes);
          setState(doc, `reading… ${plural(doc.pictures.length, 'picture', 'pictures')} so far`);
          break;
        case 'record': doc.lines.push(data.line); break;
        case 'message': showMessage(doc, data.line); break;
        case 'done': finish(null, true); break;
        case 'crashed':
          finish(/memory/i.test(data.what)
            ? `Out of memory: the document needs more than the ${memoryMegabytes} MB memory limit (error 7)`
            : stopped("it crashed on the document's contents"));
          break;
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish(/memory/i.test(event.message || '')
        ? `Out of memory: the document needs more than the ${memoryMegabytes} MB memory limit (error 7)`
        : stopped("it crashed on the document's contents"));
    };
    worker.postMessage({job, engine, root: doc.root, path: doc.path, bytes, options: options()}, [bytes]);
  });
}

// The documents of one folder in the order a run reads them, as the engine
// lists them; those it would not read are told why and left out.
function listFolder(root, docs) {
  return new Promise((resolve) => {
    const worker = takeWorker();
    const job = ++jobs;
    const order = [];
    const notes = [];
    worker.onmessage = ({data}) => {
      if (data.job !== job) return;
      if (data.kind === 'listed') order.push(data.path);
      else if (data.kind === 'message') notes.push(data.line);
      else {
        worker.onmessage = worker.onerror = null;
        if (data.kind === 'done') idleWorkers.push(worker); else worker.terminate();
        resolve({order, notes});
      }
    };
    worker.onerror = () => { worker.terminate(); resolve({order: docs.map((d) => d.path), notes}); };
    worker.postMessage({job, engine, root, paths: docs.map((d) => d.path)});
  });
}

async function putInReadingOrder() {
  const roots = [...new Set(documents.filter((d) => !d.skipped).map((d) => d.root))];
  const ordered = [];
  for (const root of roots) {
    const docs = documents.filter((d) => d.root === root && !d.skipped);
    const {order, notes} = await listFolder(root, docs);
    for (const path of order) {
      const doc = docs.find((d) => d.path === path);
      if (doc) ordered.push(doc);
    }
    for (const doc of docs.filter((d) => !order.includes(d.path))) {
      for (const line of notes.filter((l) => l.includes(`/${root}/${doc.path}`))) showMessage(doc, line);
      setState(doc, 'not read', true);
      doc.done = true;
      doc.skipped = true;
    }
  }
  documents.splice(0, documents.length, ...ordered, ...documents.filter((d) => d.skipped));
  list.replaceChildren(...documents.map((d) => d.item));
}

$('start').addEventListener('click', async () => {
  running = true;
  documentsChanged();
  $('download-all').disabled = true;
  try {
    say('Loading the reader…');
    engine = await engineReady;
    say('Finding the documents…');
    await putInReadingOrder();
    const queue = documents.filter((d) => !d.done);
    let next = 0, read = 0;
    const reader = async () => {
      while (next < queue.length) {
        const doc = queue[next++];
        await readDocument(doc);
        read++;
        say(`${read} of ${plural(queue.length, 'document', 'documents')} read…`);
      }
    };
    await Promise.all(Array.from({length: readersAtOnce}, reader));
  } catch (error) {
    say(`The reader could not be loaded: ${error}`);
    running = false;
    documentsChanged();
    return;
  }
  running = false;
  const read = documents.filter((d) => !d.skipped);
  const pictures = read.reduce((n, d) => n + d.pictures.length, 0);
  const failed = read.filter((d) => d.messages.length).length;
  documentsChanged();
  summary = `${plural(read.length, 'document', 'documents')} read, ${plural(pictures, 'picture', 'pictures')} written, `
      + `${plural(failed, 'document', 'documents')} failed`;
  say(summary);
  $('download-all').disabled = pictures === 0;
});

// Every picture and the manifest, as glintmark-extract --out DIR
// --keep-folders --manifest DIR/manifest.jsonl leaves them in DIR, with paths
// relative to the archive.
$('download-all').addEventListener('click', async () => {
  const entries = [];
  const manifest = [];
  const pictures = documents.filter((d) => !d.skipped).flatMap((d) => d.pictures);
  const total = pictures.reduce((n, p) => n + p.blob.size, 0);
  // A zip without its 64-bit extension holds at most 65,535 files and 4 GB.
  if (pictures.length + 1 > 0xFFFF || total > 0xFFFFFFFF - (64 << 20)) {
    say(`${plural(pictures.length, 'picture', 'pictures')} (${Math.round(total / 1048576)} MB) are more than one zip `
        + 'holds: download them one by one, or read fewer documents at a time');
    return;
  }
  say('Making the zip…');
  for (const doc of documents.filter((d) => !d.skipped)) {
    for (const picture of doc.pictures)
      entries.push({name: picture.name, bytes: new Uint8Array(await picture.blob.arrayBuffer())});
    for (const line of doc.lines)
      manifest.push(line.replace('"file":"/pictures/', '"file":"').replace('"document":"/', '"document":"'));
  }
  entries.push({name: 'manifest.jsonl', bytes: new TextEncoder().encode(manifest.map((l) => l + '\n').join(''))});
  const link = document.createElement('a');
  link.href = URL.createObjectURL(makeZip(entries));
  link.download = 'glintmark-pictures.zip';
  document.body.append(link);
  link.click();
  link.remove();
  say(summary); // the run's own words again
});

$('clear').addEventListener('click', () => {
  for (const doc of documents) for (const picture of doc.pictures) URL.revokeObjectURL(picture.url);
  documents.length = 0;
  list.replaceChildren();
  $('download-all').disabled = true;
  documentsChanged();
});

// Offline once loaded: the page's own files are kept by its service worker.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js').catch(() => {});
documentsChanged();
