// Reads one document in a worker of its own: the engine (glintmark-extract
// built for the browser) runs once over it, in files kept in memory, and
// each picture goes to the page as it is written, with its manifest line.
// A document that crashes the engine or takes all its memory ends only
// this worker; the page tells it and reads the next in a fresh one.
'use strict';
importScripts('glintmark-engine.js');

// Puts a file into the engine's files, making its folders.
function place(FS, fullPath, bytes) {
  const parts = fullPath.split('/').filter(Boolean);
  let folder = '';
  for (const part of parts.slice(0, -1)) {
    folder += '/' + part;
    try { FS.mkdir(folder); } catch (e) { /* made for an earlier document */ }
  }
  FS.writeFile(folder + '/' + parts[parts.length - 1], bytes);
}

// Every message names the job it is about: a worker reads one document after
// another, and nothing of one may be taken for the next.
let job = 0;
const post = (message, transfer) => self.postMessage({...message, job}, transfer || []);

self.onmessage = ({data}) => {
  job = data.job;
  return data.paths ? listDocuments(data) : readDocument(data);
};

// The engine ends on a failure it cannot answer by throwing out of its run:
// its memory gone (most often), or a fault of its own. Either ends this
// worker alone, told to the page.
let engineModule = null;
function engineEnded(what) {
  if (what && what.name === 'ExitStatus') return; // the run's own end, told by onExit
  const heap = engineModule && engineModule.HEAP8 ? engineModule.HEAP8.length : 0;
  post({kind: 'crashed', what: heap > 1.5 * 1024 * 1024 * 1024 ? 'out of memory' : String(what)});
}
self.addEventListener('unhandledrejection', (event) => { event.preventDefault(); engineEnded(event.reason); });
self.addEventListener('error', (event) => { event.preventDefault(); engineEnded(event.message); });

// Which of a folder's documents a run reads, and in which order: the
// engine's own folder scan over the same names (with nothing in them),
// as glintmark-extract --list prints it.
function listDocuments({engine, root, paths}) {
  const module = {
    arguments: ['--list', '/' + root],
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(engine, imports).then((instance) => done(instance));
      return {};
    },
    preRun: [() => { for (const path of paths) place(module.FS, '/' + root + '/' + path, new Uint8Array(0)); }],
    print(line) { post({kind: 'listed', path: line.slice(root.length + 2)}); },
    printErr(line) { post({kind: 'message', line}); },
    onExit(code) { post({kind: 'done', code}); },
    onAbort(what) { post({kind: 'crashed', what: String(what)}); },
  };
  createQtAppInstance(module).catch(engineEnded);
}

function readDocument({engine, root, path, bytes, options}) {
  const args = ['-q', '--out', '/pictures', '--keep-folders', '--manifest', '-', '--format', options.format];
  if (options.format === 'jpg') args.push('--quality', String(options.quality));
  if (options.names === 'inserted') args.push('--names', 'inserted');
  args.push('/' + root);
  const module = {
    arguments: args,
    // The engine compiled once by the page, instantiated here.
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(engine, imports).then((instance) => done(instance));
      return {};
    },
    preRun: [() => {
      place(module.FS, '/' + root + '/' + path, new Uint8Array(bytes));
      module.FS.mkdir('/pictures');
    }],
    // The manifest, a line per picture placement, as the run goes.
    print(line) {
      let entry;
      try { entry = JSON.parse(line); } catch (e) { return; }
      if (entry.file) {
        const picture = module.FS.readFile(entry.file);
        module.FS.unlink(entry.file); // the page keeps it; the engine's memory need not
        post({kind: 'picture', line, entry, bytes: picture.buffer}, [picture.buffer]);
      } else {
        post({kind: 'record', line, entry});
      }
    },
    // What the command line says on its standard error, the same words.
    // The image libraries' own notes name no document: left out there too.
    printErr(line) {
      // The engine ends on a failure it cannot answer (its memory gone, most
      // often): told as the end of this worker, not as the run's words.
      if (/^exiting due to exception/.test(line)) {
        engineEnded(line);
        return;
      }
      if (!/^libpng |^libjpeg/.test(line)) post({kind: 'message', line});
    },
    onExit(code) {
      engineModule = null; // its memory goes back while the worker waits for the next document
      post({kind: 'done', code});
    },
    onAbort(what) { engineEnded(what); },
  };
  engineModule = module;
  createQtAppInstance(module).catch(engineEnded);
}
