// The browser's side of the web backend, placed before the compiled program's own code: pictures
// decoded by the browser when the game first needs them, labels drawn with the browser's text
// rendering, Web Audio, pointer input on the canvas, the profile mirrored into the browser's
// storage, and the page's share. The C++ side (engine/web) reaches it through Module.web. The
// page's loader (web/loader.js) puts the game's files under /assets as they come, and tells,
// through mirajion.files, which are still on their way.
Module.web = (function () {
  'use strict';
  const web = {};

  // What the page's loader knows of the game's files; without one, every file is here already.
  const files = () => (window.mirajion && window.mirajion.files) || null;
  const inFileSystem = (path) => {
    try {
      FS.stat(path);
      return true;
    } catch (e) {
      return false;
    }
  };

  // --- pictures: decoded by the browser when the game first asks for them (a screen's set-up
  // asks ahead of its first draw), uploaded to the GPU and let go; a headless run decodes every
  // picture before main, so that its screenshots find them ready.
  const pictures = new Map();  // path -> {bitmap (straight alpha, as the file has it), failed}

  function decode(path) {
    const known = pictures.get(path);
    if (known) return known;
    const p = {bitmap: null, failed: false, job: null};
    pictures.set(path, p);
    const type = /\.png$/i.test(path) ? 'image/png' : 'image/jpeg';
    const blob = new Blob([FS.readFile(path)], {type});
    p.job = createImageBitmap(blob, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'})
                .then((bitmap) => {
                  if (pictures.get(path) === p) p.bitmap = bitmap;
                  else bitmap.close();  // let go while it was decoded
                }, () => {
                  p.failed = true;  // the program says so when it draws it
                });
    return p;
  }

  function decodeEveryPicture() {
    const jobs = [];
    for (const name of FS.readdir('/assets'))
      if (/\.(png|jpe?g)$/i.test(name)) jobs.push(decode('/assets/' + name).job);
    return Promise.all(jobs);
  }

  // 0: its file has not come yet, 1: being decoded, 2: decoded, 3: it cannot be (not decodable,
  // or no such file). Asking starts the decoding; a picture being drawn has its file fetched next
  // (one a screen will draw comes in its turn).
  web.pictureState = function (path, drawing) {
    const p = pictures.get(path);
    if (p) return p.bitmap ? 2 : p.failed ? 3 : 1;
    if (!inFileSystem(path)) {
      const f = files();
      if (f && f.known(path)) {
        if (drawing) f.want(path);
        awaited.add(path);
        return 0;
      }
      return 3;
    }
    decode(path);
    return 1;
  };

  // Pictures asked for before their files came: decoded as soon as they come.
  const awaited = new Set();
  web.filesArrived = function () {
    for (const path of awaited)
      if (inFileSystem(path)) {
        awaited.delete(path);
        decode(path);
      }
  };

  // The decoded copy is not needed any more (on the GPU now, or the texture let go).
  web.dropPicture = function (path) {
    awaited.delete(path);
    const p = pictures.get(path);
    if (p && p.bitmap) p.bitmap.close();
    pictures.delete(path);
  };

  web.pictureSize = function (path) {
    const f = files();
    const size = f && f.size(path);
    if (size) return size;
    const p = pictures.get(path);
    return p && p.bitmap ? [p.bitmap.width, p.bitmap.height] : null;
  };

  let scratch = null;  // a 2D canvas for reading pixels back
  function scratchContext(w, h) {
    if (!scratch) scratch = document.createElement('canvas');
    scratch.width = w;
    scratch.height = h;
    return scratch.getContext('2d', {willReadFrequently: true});
  }

  // The picture's pixels into the program's memory at ptr (w * h * 4 bytes), when it is decoded.
  web.picturePixels = function (path, ptr) {
    const b = pictures.get(path) && pictures.get(path).bitmap;
    if (!b) return false;
    const g = scratchContext(b.width, b.height);
    g.clearRect(0, 0, b.width, b.height);
    g.drawImage(b, 0, 0);
    HEAPU8.set(g.getImageData(0, 0, b.width, b.height).data, ptr);
    return true;
  };

  // Uploads the decoded picture into the texture bound to TEXTURE_2D, byte for byte.
  web.drawnPictures = new Set();  // the pictures uploaded for drawing so far, for the tests
  web.uploadPicture = function (path) {
    const b = pictures.get(path) && pictures.get(path).bitmap;
    if (!b) return false;
    web.drawnPictures.add(path);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    GLctx.pixelStorei(GLctx.UNPACK_COLORSPACE_CONVERSION_WEBGL, GLctx.NONE);
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, b);
    return true;
  };

  // --- labels: every label in one bold gothic that covers kana, kanji and Latin, whatever family
  // the game names (as on the desktop), from a stack that finds such a face on phones and
  // desktops; the family asked for comes after it. A dark outline rings the text, drawn in a
  // margin outside the label's own size.
  const labelFaces = '"Hiragino Kaku Gothic ProN", "Hiragino Sans", "Noto Sans CJK JP", ' +
                     '"Noto Sans JP", "Source Han Sans JP", "Yu Gothic UI", "Yu Gothic", Meiryo, ' +
                     '"IPAPGothic", "IPAGothic", "Droid Sans Japanese"';
  const outlineRadius = 1.75, outlineMargin = 3;
  const fontFor = (family, px) =>
    'bold ' + px + 'px ' + labelFaces + ', ' + JSON.stringify(family) + ', sans-serif';

  let lastText = null;
  // Draws white text on transparent (lines centred, as the desktop wraps them), ringed by the
  // outline, and keeps it for textPixels; returns [width, height, margin] or null.
  web.renderText = function (text, family, size) {
    const px = Math.max(1, Math.round(size));
    const font = fontFor(family, px);
    let g = scratchContext(1, 1);
    g.font = font;
    const lines = text.split('\n');
    const probe = g.measureText('Hg');
    const ascent = Math.ceil(probe.fontBoundingBoxAscent ?? px * 0.88);
    const descent = Math.ceil(probe.fontBoundingBoxDescent ?? px * 0.24);
    const lineHeight = ascent + descent;
    const widths = lines.map((l) => g.measureText(l).width);
    const w = Math.max(1, Math.ceil(Math.max(...widths)));
    const h = Math.max(1, lineHeight * lines.length);
    const m = outlineMargin;
    g = scratchContext(w + 2 * m, h + 2 * m);
    g.font = font;
    g.textBaseline = 'alphabetic';
    g.lineJoin = 'round';
    g.lineWidth = 2 * outlineRadius;
    g.strokeStyle = 'rgb(15, 15, 15)';  // near-black: a tint colours the text, not its ring
    g.fillStyle = '#fff';
    const place = (i) => [m + (w - widths[i]) / 2, m + ascent + i * lineHeight];
    lines.forEach((l, i) => g.strokeText(l, ...place(i)));
    lines.forEach((l, i) => g.fillText(l, ...place(i)));
    lastText = g.getImageData(0, 0, w + 2 * m, h + 2 * m);
    return [w + 2 * m, h + 2 * m, m];
  };
  web.textPixels = function (ptr) {
    if (!lastText) return false;
    HEAPU8.set(lastText.data, ptr);
    lastText = null;
    return true;
  };

  // --- screenshots: RGBA rows (top first) written as a PNG file in the program's file system
  web.savePng = function (path, ptr, w, h) {
    const g = scratchContext(w, h);
    const image = g.createImageData(w, h);
    image.data.set(HEAPU8.subarray(ptr, ptr + w * h * 4));
    g.putImageData(image, 0, 0);
    return writePng(path);
  };
  function writePng(path) {
    const base64 = scratch.toDataURL('image/png').split(',')[1];
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    try {
      FS.writeFile(path, bytes);
      return true;
    } catch (e) {
      return false;
    }
  }

  // --- sound: effects decoded in full when first asked for (they are short), music decoded
  // when preloaded or played; nothing is heard until the first touch unlocks the audio.
  const audio = {
    context: null,
    buffers: new Map(),  // path -> AudioBuffer, or a Promise while decoding
    effects: new Map(),  // id -> source node
    effectsVolume: 1,
    musicVolume: 1,
    musicGain: null,
    music: null,  // {path, loop, source}
    musicKept: [],  // decoded tracks, oldest first (a few are kept: each is megabytes)
  };
  // What the sound did, for the tests: sounds decoded and refused, effects and tracks started.
  web.soundCounts = {decoded: 0, undecodable: 0, effects: 0, tracks: 0};
  web.soundState = () => (audio.context ? audio.context.state : 'none');
  web.silent = false;

  function context() {
    if (web.silent) return null;
    if (!audio.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      audio.context = new Context();
      audio.musicGain = audio.context.createGain();
      audio.musicGain.gain.value = audio.musicVolume;
      audio.musicGain.connect(audio.context.destination);
    }
    return audio.context;
  }

  // A sound whose file has not come yet is decoded when it comes.
  function decodeSound(path) {
    const ctx = context();
    if (!ctx) return null;
    const known = audio.buffers.get(path);
    if (known) return known;
    const f = files();
    if (!inFileSystem(path) && f && f.known(path)) {
      const job = f.arrival(path).then(() => {
        if (audio.buffers.get(path) !== job) return null;  // let go meanwhile
        audio.buffers.delete(path);
        return decodeSound(path);
      });
      audio.buffers.set(path, job);
      return job;
    }
    let bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      audio.buffers.set(path, Promise.resolve(null));
      return audio.buffers.get(path);
    }
    const job = ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
                    .then((buffer) => {
                      audio.buffers.set(path, buffer);
                      web.soundCounts.decoded++;
                      return buffer;
                    }, () => {
                      console.warn('mirajion: cannot decode sound \'' + path + '\'; silent');
                      web.soundCounts.undecodable++;
                      return null;
                    });
    audio.buffers.set(path, job);
    return job;
  }
  const ready = (b) => b instanceof AudioBuffer;

  web.unlockAudio = function () {
    const ctx = context();
    if (ctx && ctx.state === 'suspended' && !web.hidden) ctx.resume();
  };

  web.preloadEffect = function (path) {
    decodeSound(path);
  };

  web.playEffect = function (id, path, loop, pan, gain) {
    const ctx = context();
    if (!ctx) return;
    const b = decodeSound(path);
    if (!ready(b)) return;  // still decoding: this one is not heard
    const source = ctx.createBufferSource();
    source.buffer = b;
    source.loop = !!loop;
    const volume = ctx.createGain();
    volume.gain.value = Math.max(0, Math.min(1, gain * audio.effectsVolume));
    let node = source.connect(volume);
    if (ctx.createStereoPanner) {
      const panner = ctx.createStereoPanner();
      panner.pan.value = Math.max(-1, Math.min(1, pan));
      node = node.connect(panner);
    }
    node.connect(ctx.destination);
    audio.effects.set(id, source);
    source.onended = () => audio.effects.delete(id);
    source.start();
    web.soundCounts.effects++;
  };

  web.stopEffect = function (id) {
    const s = audio.effects.get(id);
    if (s) {
      s.stop();
      audio.effects.delete(id);
    }
  };

  web.setEffectsVolume = function (v) {
    audio.effectsVolume = Math.max(0, Math.min(1, v));
  };

  function keepTrack(path) {
    audio.musicKept = audio.musicKept.filter((p) => p !== path);
    audio.musicKept.push(path);
    while (audio.musicKept.length > 3) {
      const old = audio.musicKept.shift();
      if (!audio.music || audio.music.path !== old) audio.buffers.delete(old);
    }
  }

  web.preloadMusic = function (path) {
    if (decodeSound(path)) keepTrack(path);
  };

  function startMusic() {
    const m = audio.music;
    const ctx = audio.context;
    if (!m || m.source || !ctx) return;
    const b = audio.buffers.get(m.path);
    if (!ready(b)) return;
    const source = ctx.createBufferSource();
    source.buffer = b;
    source.loop = m.loop;
    source.connect(audio.musicGain);
    source.onended = () => {
      if (audio.music === m && m.source === source) m.source = null;
    };
    m.source = source;
    source.start();
    web.soundCounts.tracks++;
  }

  web.playMusic = function (path, loop) {
    web.stopMusic(false);
    const job = decodeSound(path);
    if (!job) return;
    keepTrack(path);
    const m = {path, loop: !!loop, source: null};
    audio.music = m;
    if (ready(job)) startMusic();
    else job.then(() => audio.music === m && startMusic());
  };

  web.stopMusic = function (release) {
    const m = audio.music;
    audio.music = null;
    if (m && m.source) {
      m.source.onended = null;
      m.source.stop();
    }
    if (m && release) {
      audio.buffers.delete(m.path);
      audio.musicKept = audio.musicKept.filter((p) => p !== m.path);
    }
  };

  web.rewindMusic = function () {
    const m = audio.music;
    if (!m) return;
    if (m.source) {
      m.source.onended = null;
      m.source.stop();
      m.source = null;
    }
    startMusic();
  };

  web.setMusicVolume = function (v) {
    audio.musicVolume = Math.max(0, Math.min(1, v));
    if (audio.musicGain) audio.musicGain.gain.value = audio.musicVolume;
  };

  // --- the player's files (the profile, the settings): each file of a mirrored folder kept in
  // one key of the browser's storage. The store writes a temporary file and renames it over the
  // old one: the rename is where the key is set, so a key always holds one whole file. A damaged
  // file set aside is renamed too, and so gets its own key (the old key keeps the file until it
  // is replaced).
  const mirrors = [];  // {folder, prefix}
  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;  // storage switched off: the files live for this page only
    }
  }
  function errno(name, fallback) {
    return typeof ERRNO_CODES !== 'undefined' && ERRNO_CODES[name] ? ERRNO_CODES[name] : fallback;
  }
  const mirrorOf = (path) => mirrors.find((m) => path.startsWith(m.folder + '/') &&
                                                 !path.slice(m.folder.length + 1).includes('/'));
  // Keeps the file's text in its key; null when kept, else why not as an errno name: the
  // storage is full, or switched off or refused.
  function persist(path, text) {
    const m = mirrorOf(path);
    const s = storage();
    if (!m || !s) return 'EACCES';
    try {
      const key = m.prefix + path.slice(m.folder.length + 1);
      s.setItem(key, text);
      if (key === 'mirajion:profile') askToKeep(text);
      return null;
    } catch (e) {
      return e && e.name === 'QuotaExceededError' ? 'ENOSPC' : 'EACCES';
    }
  }
  // Once the profile holds progress (a stage cleared, a level gained), the browser is asked, once,
  // to keep the site's storage when it runs short of room rather than clear it.
  web.keepAsked = false;
  function askToKeep(text) {
    if (web.keepAsked || !navigator.storage || !navigator.storage.persist) return;
    if (!/^best int [1-9]|^lv int ([2-9]|[1-9]\d)/m.test(text)) return;
    web.keepAsked = true;
    try {
      if (localStorage.getItem('mirajion-page:kept')) return;
      localStorage.setItem('mirajion-page:kept', 'asked');
    } catch (e) {
      return;
    }
    navigator.storage.persisted()
        .then((kept) => kept || navigator.storage.persist())
        .catch(() => false);
  }
  function watchWrites() {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      // Not in the browser's storage: the rename fails and the writer says why.
      const failed = mirrorOf(to) ? persist(to, new TextDecoder().decode(FS.readFile(from))) : null;
      if (failed) throw new FS.ErrnoError(errno(failed, failed === 'ENOSPC' ? 51 : 2));
      return rename.call(FS, from, to);
    };
  }

  // Puts the files kept under the keys `prefix`NAME back into folder before the program reads
  // them, and keeps the folder's files in those keys from then on.
  web.mirrorFolder = function (folder, prefix) {
    folder = folder.replace(/\/$/, '');
    if (!mirrors.length) watchWrites();
    mirrors.push({folder, prefix});
    FS.mkdirTree(folder);
    const s = storage();
    if (!s) return;
    for (let i = 0; i < s.length; ++i) {
      const key = s.key(i);
      if (!key.startsWith(prefix)) continue;
      // A key of ours names a plain file, never '.', '..' or a hidden temporary; anything else
      // under the prefix (written by another page of the site) is left alone.
      const name = key.slice(prefix.length);
      if (!/^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$/.test(name)) continue;
      try {
        FS.writeFile(folder + '/' + name, s.getItem(key));
      } catch (e) {
        console.warn('mirajion: the stored file \'' + name + '\' cannot be restored; left out');
      }
    }
  };

  // --- the host's share: the Web Share sheet where the browser has one, else the clipboard
  // with a short note on screen.
  // A short line on the page (the page's own, web/index.html).
  const note = (text) => (window.mirajion && window.mirajion.note ? window.mirajion.note(text, 1600)
                                                                   : console.log(text));

  function copyByCommand(text) {
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    let ok = false;
    try {
      ok = document.execCommand('copy');
    } catch (e) {
      ok = false;
    }
    area.remove();
    return ok;
  }

  web.share = function (text) {
    if (navigator.share) {
      navigator.share({text}).catch(() => {});  // dismissed by the player: nothing to do
      return;
    }
    const copied = () => note('Copied');
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(copied, () => copyByCommand(text) && copied());
    } else if (copyByCommand(text)) {
      copied();
    }
  };

  // --- the canvas: its backing store follows its size on screen (in device pixels), pointer
  // events become the engine's one touch, and the page being hidden or shown is the app going
  // to the background or coming back.
  web.canvas = null;
  web.hidden = false;

  // The page's size in device pixels (the bars fill it).
  web.pageSize = function () {
    const b = web.bars;
    if (!b) return [0, 0];
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(b.clientWidth * ratio)), Math.max(1, Math.round(b.clientHeight * ratio))];
  };

  // The game's canvas over the design area of the page: x, y, w, h in device pixels.
  web.placeCanvas = function (x, y, w, h) {
    const c = web.canvas;
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
    }
    const ratio = window.devicePixelRatio || 1, st = c.style;
    const place = [x / ratio + 'px', y / ratio + 'px', w / ratio + 'px', h / ratio + 'px'];
    if (st.left !== place[0]) st.left = place[0];
    if (st.top !== place[1]) st.top = place[1];
    if (st.width !== place[2]) st.width = place[2];
    if (st.height !== place[3]) st.height = place[3];
  };

  // The bars' picture (w x h RGBA rows, top first, at ptr; 0: black), kept by their own canvas
  // behind the game's, and how much of it shows (the scene's fade, from 0 to 1).
  web.showBars = function (ptr, w, h) {
    const b = web.bars;
    b.width = w;
    b.height = h;
    const g = b.getContext('2d', {alpha: false});
    if (!ptr) {
      g.fillStyle = '#000';
      g.fillRect(0, 0, w, h);
      return;
    }
    const image = g.createImageData(w, h);
    image.data.set(HEAPU8.subarray(ptr, ptr + w * h * 4));
    g.putImageData(image, 0, 0);
  };
  web.barsShown = function (amount) {
    const value = amount >= 1 ? '' : String(amount);
    if (web.bars.style.opacity !== value) web.bars.style.opacity = value;
  };

  // The page as it shows now, bars and game (the game's pixels at ptr, w x h at x, y), as a PNG.
  web.saveWindowPng = function (path, ptr, x, y, w, h) {
    const b = web.bars;
    const g = scratchContext(b.width, b.height);
    g.fillStyle = '#000';
    g.fillRect(0, 0, b.width, b.height);
    g.globalAlpha = Number(b.style.opacity || 1);
    g.drawImage(b, 0, 0);
    g.globalAlpha = 1;
    const image = g.createImageData(w, h);
    image.data.set(HEAPU8.subarray(ptr, ptr + w * h * 4));
    g.putImageData(image, x, y);
    return writePng(path);
  };

  web.attachCanvas = function (canvas) {
    web.canvas = canvas;
    // The bars beside the game have a canvas of their own behind it, which keeps what was drawn
    // in it: the game's is drawn anew every frame (the browser need not keep its pixels).
    web.bars = document.createElement('canvas');
    web.bars.id = 'bars';
    web.bars.setAttribute('aria-hidden', 'true');
    canvas.before(web.bars);
    let finger = null;  // the pointer that has the touch; others are ignored until it lifts
    // A touch on the bars is one beyond the design area, as on the desktop's window.
    const send = (phase, e) => {
      const r = canvas.getBoundingClientRect();
      Module._mirajion_web_pointer(phase, e.clientX - r.left, e.clientY - r.top, r.width, r.height);
    };
    for (const surface of [canvas, web.bars]) surface.addEventListener('pointerdown', (e) => {
      web.unlockAudio();
      e.preventDefault();
      if (finger !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
      finger = e.pointerId;
      try {
        e.currentTarget.setPointerCapture(e.pointerId);
      } catch (err) {
        // an emulated pointer may not be capturable; its events still come to the canvas
      }
      send(0, e);
    });
    const lift = (phase) => (e) => {
      if (e.pointerId !== finger) return;
      finger = null;
      send(phase, e);
    };
    for (const surface of [canvas, web.bars]) {
      surface.addEventListener('pointermove', (e) => {
        if (e.pointerId === finger) send(1, e);
      });
      surface.addEventListener('pointerup', lift(2));
      surface.addEventListener('pointercancel', lift(3));
    }
    // A phone may take the GPU away from a page in the background: drawing waits for it to
    // come back, then starts over with new GPU copies of everything.
    canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
    canvas.addEventListener('webglcontextrestored', () => Module._mirajion_web_context_restored());
    // The first touch anywhere unlocks the sound, as browsers require.
    for (const type of ['touchend', 'pointerup', 'keydown'])
      window.addEventListener(type, web.unlockAudio, {passive: true});
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      if (hidden === web.hidden) return;
      web.hidden = hidden;
      if (audio.context) hidden ? audio.context.suspend() : audio.context.resume();
      Module._mirajion_web_visibility(hidden ? 1 : 0);
    });
  };

  // --- frame times, for the page's measurements: the program's own work per pass (stepping
  // and drawing) and the time between animation frames, both in milliseconds.
  web.frameTimes = {work: [], interval: []};
  web.recordFrame = function (workMs, intervalMs) {
    const t = web.frameTimes;
    t.work.push(workMs);
    t.interval.push(intervalMs);
    if (t.work.length > 600) {
      t.work.shift();
      t.interval.shift();
    }
  };

  // --- the device: full screen, touch, vibration, the page's language, the keyboard
  const root = document.documentElement;
  web.canFullscreen = () => !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  web.fullscreen = () => !!(document.fullscreenElement || document.webkitFullscreenElement);
  web.setFullscreen = function (on) {
    if (!web.canFullscreen() || on === web.fullscreen()) return;
    // Asked for within a touch's reach (the options' button): the browser lets it go full screen.
    const done = on ? (root.requestFullscreen || root.webkitRequestFullscreen).call(root, {navigationUI: 'hide'})
                    : (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    if (done && done.catch) done.catch(() => {});  // refused: the page stays as it is
  };
  const media = (query) => !!(window.matchMedia && window.matchMedia(query).matches);
  web.touchOnly = () => media('(pointer: coarse)') && !media('(any-pointer: fine)');
  web.canVibrate = () => typeof navigator.vibrate === 'function' && web.touchOnly();
  web.vibrations = 0;  // for the tests
  web.vibrate = function (ms) {
    if (web.hidden || !web.canVibrate()) return;
    ++web.vibrations;
    navigator.vibrate(ms);
  };
  web.setLanguage = function (tag) {
    if (tag) root.lang = tag;
  };
  // Esc, P and M as the desktop has them (0, 1, 2 for the program).
  window.addEventListener('keydown', (e) => {
    const code = {Escape: 0, p: 1, P: 1, m: 2, M: 2}[e.key];
    if (code === undefined || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!web.started) return;
    e.preventDefault();
    Module._mirajion_web_key(code);
  });
  web.key = (code) => web.started && Module._mirajion_web_key(code);

  // Set by the page: called once, when the first frame has been drawn, and when a run ends.
  web.onFirstFrame = null;
  web.onExit = null;
  web.firstFrame = function () {
    if (web.onFirstFrame) web.onFirstFrame();
  };
  web.exited = function (status) {
    if (web.onExit) web.onExit(status);
  };

  // The files the screen waits for (one a line, empty for none), for the page's bar; and how
  // many pictures the last frame drew nothing of (waiting for their files or being decoded).
  web.waitFor = function (paths) {
    const f = files();
    if (f) f.waitFor(paths ? paths.split('\n').filter(Boolean) : null);
  };
  web.undrawn = 0;
  web.picturesPending = () => web.undrawn;

  // Main runs once the loader has put the first files in the file system (a run dependency of its
  // own); a script's run has every file first, a headless one every picture decoded too.
  // The program's functions exist on Module as soon as its script has run, but they may be
  // called only once its code has come and its runtime is set up: until then web.started is false
  // and the page asks nothing of the program.
  Module.noInitialRun = true;
  web.started = false;
  const pageReady = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    web.started = true;
    if (pageReady) pageReady();
    const ready = Module.decodeEverything ? decodeEveryPicture() : Promise.resolve();
    ready.then(() => {
      web.picturesDecodedAt = performance.now();
      callMain(Module.arguments || []);
    });
  };

  return web;
})();
