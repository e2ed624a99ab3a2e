// The site's service worker: keeps one version of the site whole in the browser's cache, so that
// a second visit and a launch from the home screen need no network. web/build-site.mjs fills in the
// version and its files. A new version is kept whole beside the old one (files whose hashed names
// it shares are copied over, the rest fetched) before it takes over; then the old one goes. The
// page and the files it asks for always come from one version: the page names its files by the
// hash of their contents, and the page itself is only kept when it is this version's.
const VERSION = 'unbuilt';
const FILES = [];
// The program's code comes compressed to a browser that can decompress a stream, as it is to one
// that cannot: only the form this browser's page fetches is kept.
const PROGRAM = {gzip: [], plain: []};
const CACHE = `mirajion-${VERSION}`;
const KEPT = [...FILES, ...('DecompressionStream' in self ? PROGRAM.gzip : PROGRAM.plain)];
// Files under fixed names (the page, its manifest and icons) are fetched anew for each version;
// the others are named after their contents, and any version's copy is the same file.
const hashed = (url) => /\.[0-9a-f]{10}\.[a-z0-9.]+$/.test(url);

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const jobs = KEPT.map(async (url) => {
      if (await cache.match(url)) return;  // the page kept it while it fetched it
      const kept = hashed(url) && (await caches.match(url));
      if (kept) return cache.put(url, kept);
      const response = await fetch(url, {cache: 'no-cache'});
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      // The page of another version (the host has moved on meanwhile): not this version's to keep.
      if (url === './' && !(await response.clone().text()).includes(`"version":"${VERSION}"`))
        throw new Error('the site changed while this version was being kept');
      return cache.put(url, response);
    });
    await Promise.all(jobs);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('mirajion-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// This version's copy first (the page for any visit to the site's address), else the network.
// The online board's API and health check, where the board's server serves the site beside them,
// are never the site's: they go to the network untouched.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (url.pathname.startsWith('/api/') || url.pathname === '/health') return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request.mode === 'navigate' ? './' : request, {ignoreSearch: true});
    return kept || fetch(request);
  })());
});
