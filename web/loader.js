// The page's loader (inlined into index.html by web/build-site.mjs): fetches the program and the game's
// files in the order of the site's index, with a bar in bytes; puts the files into the program's
// file system as they come; starts the program once what the title shows is here (everything,
// for a script's run); fetches the rest from the title's first frame on, moving a file the game
// asks for to the front; keeps what it fetched in the browser's cache for the next visit and for
// the service worker, which it registers once the whole site is here.
(function () {
  'use strict';
  const site = JSON.parse(document.getElementById('site').textContent);
  const mirajion = window.mirajion;
  const assetDir = '/assets/';

  // --- the bar: bytes come / bytes wanted, for what the player waits for now
  const box = document.getElementById('loading');
  const bar = box.querySelector('.fill');
  const label = box.querySelector('.label');
  const megabytes = (n) => (n / 1e6).toFixed(1);
  let waitingFor = null;  // the items the bar counts, or null when it is hidden
  let trouble = '';
  function showBar() {
    if (!waitingFor) {
      box.hidden = true;
      return;
    }
    const total = waitingFor.reduce((sum, item) => sum + item.bytes, 0);
    const come = waitingFor.reduce((sum, item) => sum + item.received, 0);
    box.hidden = false;
    bar.style.width = `${Math.min(100, (100 * come) / Math.max(total, 1)).toFixed(1)}%`;
    label.textContent = trouble || `${megabytes(come)} / ${megabytes(total)} MB`;
    box.setAttribute('aria-valuenow', String(Math.round((100 * come) / Math.max(total, 1))));
  }

  // --- fetching, through the browser's cache of this version when the page has one
  const cacheName = `mirajion-${site.version}`;
  const cache = 'caches' in window ? caches.open(cacheName).catch(() => null) : Promise.resolve(null);

  // The bytes of one download, counted into item.received as they come. A failed download is
  // tried again (the link may come back), a little later each time.
  async function download(item) {
    const keep = await cache;
    const kept = keep && (await keep.match(item.url).catch(() => null));
    if (kept) {
      const bytes = new Uint8Array(await kept.arrayBuffer());
      item.received = item.bytes;
      showBar();
      return bytes;
    }
    for (let attempt = 0; ; ++attempt) {
      try {
        const response = await fetch(item.url);
        if (!response.ok) throw new Error(`${item.url}: ${response.status}`);
        const reader = response.body.getReader();
        const parts = [];
        item.received = 0;
        for (;;) {
          const {done, value} = await reader.read();
          if (done) break;
          parts.push(value);
          item.received += value.length;
          showBar();
        }
        const bytes = new Uint8Array(item.received);
        let at = 0;
        for (const p of parts) {
          bytes.set(p, at);
          at += p.length;
        }
        if (bytes.length !== item.bytes) throw new Error(`${item.url}: ${bytes.length} bytes of ${item.bytes}`);
        if (trouble) {
          trouble = '';
          showBar();
        }
        if (keep) keep.put(item.url, new Response(bytes)).catch(() => {});  // full: fetched again next time
        return bytes;
      } catch (e) {
        console.warn(`mirajion: ${e.message || e}; trying again`);
        trouble = navigator.onLine === false ? 'Offline: waiting for the network' : 'Waiting for the network';
        item.received = 0;
        showBar();
        await new Promise((r) => setTimeout(r, Math.min(30000, 1000 * 2 ** Math.min(attempt, 5))));
      }
    }
  }

  // --- the game's files: every item of the index, fetched once
  const items = site.items.map((i) => ({...i, received: 0, job: null, done: false}));
  const itemOf = new Map();
  for (const item of items) for (const [name] of item.files) itemOf.set(name, item);
  let runtimeReady = false;
  const arrived = [];  // items come before the program's file system was there
  const waiters = new Map();  // name -> [resolve] for sounds waiting for their file

  function place(item, bytes) {
    for (const [name, offset, length] of item.files) {
      FS.writeFile(assetDir + name, bytes.subarray(offset, offset + length));
      for (const resolve of waiters.get(name) || []) resolve(true);
      waiters.delete(name);
    }
    Module.web.filesArrived?.();
  }

  // When each download began and ended (page time), for the measurements.
  mirajion.downloads = [];
  function fetchItem(item) {
    if (!item.job) mirajion.downloads.push(item.times = {name: item.name, bytes: item.bytes, from: performance.now()});
    item.job ||= download(item).then((bytes) => {
      item.times.to = performance.now();
      item.done = true;
      if (runtimeReady) place(item, bytes);
      else arrived.push([item, bytes]);
      if (items.every((i) => i.done)) allHere();
    });
    return item.job;
  }

  // The rest, in the index's order, one at a time; a file the game asks for goes first.
  let background = false;
  async function fetchRest() {
    if (background) return;
    background = true;
    for (const item of items) await fetchItem(item);
  }

  // What web_backend.js asks: whether a file is the site's and has come, and to have it soon.
  mirajion.files = {
    known: (path) => path.startsWith(assetDir) && itemOf.has(path.slice(assetDir.length)),
    here: (path) => itemOf.get(path.slice(assetDir.length))?.done === true,
    want(path) {
      const item = itemOf.get(path.slice(assetDir.length));
      if (item && !item.done) fetchItem(item);
    },
    // Resolves true once the file is in the file system (at once when it is), false when the
    // site has no such file. A sound waits for its turn: it never holds up the pictures.
    arrival(path) {
      const name = path.slice(assetDir.length);
      const item = itemOf.get(name);
      if (!item) return Promise.resolve(false);
      if (item.done) return Promise.resolve(true);
      return new Promise((resolve) => waiters.set(name, [...(waiters.get(name) || []), resolve]));
    },
    // The game waits for files it draws: the bar shows them (null: it waits for nothing).
    waitFor(paths) {
      waitingFor = paths ? [...new Set(paths.map((p) => itemOf.get(p.slice(assetDir.length))))]
                               .filter((item) => item && !item.done) : null;
      if (waitingFor && !waitingFor.length) waitingFor = null;
      for (const item of waitingFor || []) fetchItem(item);
      showBar();
    },
    size: (path) => site.pictures[path.slice(assetDir.length)] || null,
  };

  // --- the program: its code and its first files before main; a script's run has everything.
  // The code comes gzip-compressed to a browser that can decompress a stream (from any host: a
  // plain one compresses nothing).
  const args = window.mirajionArgs || [];
  const everythingFirst = args.includes('--script');
  // A headless run plays its script in one go, without the browser's event loop in between: its
  // screenshots need every picture decoded before it starts.
  Module.decodeEverything = everythingFirst && args.includes('--headless');
  const packed = 'DecompressionStream' in window;
  const code = (part) => ({...(packed ? part.gzip : part), received: 0});
  const unpack = async (bytes) => !packed ? bytes : new Uint8Array(
      await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  const program = {js: code(site.program.js), wasm: code(site.program.wasm)};
  const first = everythingFirst ? items : [items[0]];
  waitingFor = [program.js, program.wasm, ...first];
  showBar();
  const wasm = download(program.wasm).then(unpack);
  const firstFiles = Promise.all(first.map(fetchItem));
  Module.everythingFirst = everythingFirst;
  Module.instantiateWasm = (imports, receive) => {
    wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((made) => receive(made.instance, made.module),
              (e) => Module.onAbort?.(`the program does not start: ${e.message || e}`));
    return {};
  };
  Module.preRun = [...(Module.preRun || []), () => {
    FS.mkdirTree(assetDir);
    Module.addRunDependency('mirajion-files');
    firstFiles.then(() => {
      runtimeReady = true;
      for (const [item, bytes] of arrived.splice(0)) place(item, bytes);
      // A script's run has all it needs now, and may never show a frame for the bar to go with.
      if (everythingFirst) {
        waitingFor = null;
        showBar();
      }
      Module.removeRunDependency('mirajion-files');
    });
  }];
  mirajion.firstFrame.then(() => {
    waitingFor = null;
    showBar();
    fetchRest();
  });
  download(program.js).then(unpack).then((bytes) => {
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(bytes);
    document.body.appendChild(script);
  });

  // --- a new version: said once, on its first start
  try {
    const seen = localStorage.getItem('mirajion-page:version');
    if (seen !== site.version) {
      localStorage.setItem('mirajion-page:version', site.version);
      if (seen) mirajion.firstFrame.then(() => mirajion.note('Updated', 2500));
    }
  } catch (e) {
    // no storage: nothing to compare with
  }

  // --- once the whole site is here: the service worker, which keeps it for offline visits
  function allHere() {
    mirajion.allFilesAt = performance.now();
    if ('serviceWorker' in navigator)
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn(`mirajion: no offline copy: ${e.message || e}`));
  }
})();
