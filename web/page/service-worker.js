// Keeps the page's own files, so that it works offline once loaded. It asks
// for nothing else: the page makes no other request.
'use strict';
const cacheName = 'glintmark-page-1';
const files = ['./', 'index.html', 'page.css', 'page.js', 'zip.js', 'worker.js', 'glintmark-engine.js',
               'glintmark-engine.wasm', 'glintmark.webmanifest', 'glintmark.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});
// The network first, so that a newer page is taken when there is one; the
// kept copy when there is no network.
self.addEventListener('fetch', (event) => {
  if (new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(event.request)
    .then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(cacheName).then((cache) => cache.put(event.request, copy));
      }
      return response;
    })
    .catch(() => caches.match(event.request, {ignoreSearch: true})));
});
