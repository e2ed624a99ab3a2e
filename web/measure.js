// Pictures and figures of the browser build, for a person to look at and for BENCHMARKS.md:
//   node measure.js shots [DIR]   the page at phone size: title, battle, level-up screen, end buttons
//   node measure.js figures       page load to the first title frame, heavy-scene frame times and
//                                 the CPU time the browser spends drawing them, the download size
//   node measure.js network [N]   a first visit over an emulated "Fast 3G" link, N times (3): bytes
//                                 and time to the first title frame, a stage-1 battle's start after
//                                 its tap, the whole visit's bytes
//   node measure.js memory        the tab's memory after a whole stage-12 battle drawn at phone size
//   node measure.js cpu [OTHER]   the heavy scene's CPU time a frame with the fill savings and
//                                 drawn plain (or against the site in OTHER), in turn, five times
//   node measure.js pixels        the heavy scene's picture with the fill savings and drawn plain:
//                                 how many pixels differ, and by how much
//   node measure.js music DIR...  the music in each folder against the desktop's (build/dev/assets)
//                                 as the browser decodes it: size, and the signal to noise ratio
//                                 over the whole band and over a phone speaker's (300 Hz to 8 kHz)
// Runs against build/web/site (tools/web builds it; MIRAJION_SITE names another) in Debian's
// chromium, headless.
import {readdirSync, statSync, mkdirSync, readFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {PredefinedNetworkConditions} from 'puppeteer-core';
import {serveSite, launchBrowser, openGame, runScript, site, root, phone} from './tests/page.js';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
};

async function shots(dir) {
  mkdirSync(dir, {recursive: true});
  const server = await serveSite();
  const browser = await launchBrowser();
  try {
    // Where the moments are: a stage-1 battle won by the built-in player, dumped every 5 frames.
    const every = (n, frames) => Array.from({length: frames / n}, () => `frames ${n}\ndump\n`).join('');
    const probe = await runScript(browser, server.url, 'seed 7\nstart battle 1\nautoplay on\n' + every(5, 2600));
    const dumps = probe.output.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
    await probe.page.close();
    const at = (holds) => dumps.find(holds)?.frame;
    const levelUp = at((d) => d.battle.statPoints > 0 && d.nodes.boostIcon.opacity === 255);
    const ends = at((d) => d.battle.battlePhase === 99 && d.nodes.stageButton.opacity === 255);
    const moments = [
      ['title', 'seed 3\nframes 90\n'],
      ['battle', 'seed 7\nstart battle 1\nautoplay on\nframes 900\n'],
      // The built-in player lets go of the touches there, and the screen settles for a second.
      ['levelup', `seed 7\nstart battle 1\nautoplay on\nframes ${levelUp}\nautoplay off\nframes 60\n`],
      ['end-buttons', `seed 7\nstart battle 1\nautoplay on\nframes ${ends}\nautoplay off\nframes 60\n`],
    ];
    for (const [name, script] of moments) {
      const run = await runScript(browser, server.url, script);
      await run.page.evaluate(() => mirajion.draw());
      await run.page.screenshot({path: join(dir, `${name}.png`)});
      await run.page.close();
      console.log(join(dir, `${name}.png`));
    }
  } finally {
    await browser.close();
    server.close();
  }
}

async function figures() {
  const server = await serveSite();
  const browser = await launchBrowser();
  try {
    // Page load to the first title frame drawn: navigation start to the first frame, nine loads,
    // each in a fresh browser context (nothing cached, no service worker) from 127.0.0.1.
    const loads = [], started = [];
    for (let i = 0; i < 9; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => window.mirajion?.firstFrameAt != null, {timeout: 120000, polling: 50});
      const t = await page.evaluate(() => [mirajion.runtimeAt, mirajion.firstFrameAt]);
      started.push(t[0]);
      loads.push(t[1]);
      await context.close();
    }
    console.log(`first title frame: median ${median(loads).toFixed(0)} ms, ` +
                `min ${Math.min(...loads).toFixed(0)}, max ${Math.max(...loads).toFixed(0)} (9 loads); ` +
                `of it, until the program's runtime was ready ${median(started).toFixed(0)} ms`);

    for (const [name, viewport] of [['phone', phone],
                                    ['480x720', {width: 480, height: 720, deviceScaleFactor: 1}]])
      console.log(`stage-12 battle drawn, ${name}: ${heavySceneLine(await heavyScene(browser, server, viewport))}`);

    let total = 0;
    const sizes = readdirSync(site).map((f) => {
      const size = statSync(join(site, f)).size;
      total += size;
      return `${f} ${(size / 1024).toFixed(0)} KiB`;
    });
    console.log(`site: ${(total / 1048576).toFixed(2)} MiB (${sizes.join(', ')})`);
  } finally {
    await browser.close();
    server.close();
  }
}

// The heaviest scene, drawn: 15 s of a stage-12 battle played by the built-in player in the
// page's own loop (bench/scripts/battle12_window.txt), at phone size (390 x 844 at 2 device
// pixels a point: 780 x 1688 pixels) or another. Past the opening (two seconds in) until the
// script ends: the program's work per animation frame and the time between them, and the CPU
// time the browser's own count gives each of its processes a frame (the GPU process is where
// SwiftShader rasterises, the renderer runs the page and the program). Frames are counted by the
// page's animation frames, which every build draws one game frame in.
async function heavyScene(browser, server, viewport = phone, plain = false) {
  const script = readFileSync(join(root, 'bench', 'scripts', 'battle12_window.txt'), 'utf8');
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (plain) await page.evaluateOnNewDocument(() => (window.mirajionPlainDrawing = true));
  await page.evaluateOnNewDocument(() => {
    window.animationFrames = 0;
    const tick = () => {
      ++window.animationFrames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.evaluateOnNewDocument((a, f) => {
    window.mirajionArgs = a;
    window.mirajionFiles = f;
  }, ['--script', '/run/script.txt', '--profile', '/run/profile'], {'/run/script.txt': script});
  await page.goto(server.url);
  await page.waitForFunction(() => window.mirajion?.firstFrameAt != null, {timeout: 120000, polling: 200});
  await page.waitForFunction(() => mirajion.frameTimes().work.length >= 120, {timeout: 120000, polling: 100});
  const cpu0 = await processTimes(browser);
  const frames0 = await page.evaluate(() => window.animationFrames);
  await page.waitForFunction(() => mirajion.exitStatus !== null, {timeout: 240000, polling: 200});
  const cpu1 = await processTimes(browser);
  const frames1 = await page.evaluate(() => window.animationFrames);
  const t = await page.evaluate(() => mirajion.frameTimes());
  await page.close();
  const frames = frames1 - frames0;
  const per = (type) => ((cpu1[type] || 0) - (cpu0[type] || 0)) * 1000 / frames;
  const work = t.work.slice(120), interval = t.interval.slice(120);
  return {frames, gpu: per('GPU'), renderer: per('renderer'), work: median(work),
          workP99: percentile(work, 0.99), interval: median(interval),
          intervalP99: percentile(interval, 0.99)};
}

const heavySceneLine = (r) =>
  `work per animation frame median ${r.work.toFixed(2)} ms, p99 ${r.workP99.toFixed(2)} ms; ` +
  `between animation frames median ${r.interval.toFixed(1)} ms, p99 ${r.intervalP99.toFixed(1)} ms; ` +
  `CPU a frame: GPU process ${r.gpu.toFixed(1)} ms, renderer ${r.renderer.toFixed(1)} ms ` +
  `(${r.frames} frames)`;

// The heavy scene at phone size drawn with the fill savings and drawn plain (every picture
// filtered and blended over its whole quad, no bars filled: as the renderer drew before), in
// turn, five times each, in the same build; or, given another site's folder, this site against
// that one as it is (an earlier build). Each pair's ratio is taken on its own, so that it holds
// while the machine's load drifts.
async function cpu(other) {
  const here = await serveSite(site), there = other ? await serveSite(other) : here;
  const browser = await launchBrowser();
  const sides = other ? ['this site', other] : ['saving', 'plain'];
  try {
    const runs = [[], []];
    for (let round = 0; round < 5; ++round)
      for (const k of [0, 1]) {
        const r = await heavyScene(browser, k ? there : here, phone, !other && k === 1);
        runs[k].push(r);
        console.log(`round ${round + 1}, ${sides[k]}: ${heavySceneLine(r)}`);
      }
    const m = (list, key) => median(list.map((r) => r[key]));
    const ratios = runs[0].map((r, i) => r.gpu / runs[1][i].gpu);
    console.log(`medians: GPU process ${m(runs[0], 'gpu').toFixed(1)} ms a frame (${sides[0]}), ` +
                `${m(runs[1], 'gpu').toFixed(1)} ms (${sides[1]}); the pairs' ratios ` +
                `${ratios.map((x) => x.toFixed(2)).join(', ')}, median ${median(ratios).toFixed(2)}`);
  } finally {
    await browser.close();
    here.close();
    if (other) there.close();
  }
}

// CPU seconds so far of the browser's processes, by type (browser, renderer, GPU, utility).
async function processTimes(browser) {
  const session = await browser.target().createCDPSession();
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  const byType = {};
  for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
  return byType;
}

// Design points (origin bottom-left) to the page's CSS pixels through the letterbox.
function toPage(viewport, x, y) {
  const scale = Math.min(viewport.width / 480, viewport.height / 720);
  const ox = (viewport.width - 480 * scale) / 2, oy = (viewport.height - 720 * scale) / 2;
  return {x: ox + x * scale, y: oy + (720 - y) * scale};
}

// The page's time (performance.now()) at the first animation frame where `holds` (the source of a
// function run in the page) is true: watched in the page, asked for from here once a second.
async function firstTimeThat(page, holds, timeout = 900000) {
  const key = `mirajionWatch${Math.random().toString(36).slice(2)}`;
  await page.evaluate((k, source) => {
    const holds = eval(source);
    const check = () => {
      try {
        if (holds()) return void (window[k] = performance.now());
      } catch {
        // not ready to be asked yet
      }
      requestAnimationFrame(check);
    };
    check();
  }, key, holds);
  const end = Date.now() + timeout;
  for (;;) {
    const at = await page.evaluate((k) => window[k], key);
    if (at !== undefined) return at;
    if (Date.now() > end) throw new Error(`timed out waiting for ${holds}`);
    await new Promise((r) => setTimeout(r, 1000));
  }
}

// A first visit as a new player on a phone makes it: a fresh browser (nothing cached, no service
// worker), the phone page over "Fast 3G" (about 1.44 Mbit/s down, 562 ms latency), the site from
// a plain static server without compression or cache headers. Play is tapped two seconds after the
// title's first frame, stage 1 half a second after the stage select has settled.
async function firstVisit(server) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport(phone);
    // (MIRAJION_LINK=none: the machine's own loopback, for trying the measurement itself.)
    const link = PredefinedNetworkConditions['Fast 3G'];
    if (process.env.MIRAJION_LINK !== 'none') await page.emulateNetworkConditions(link);
    // Bytes as they arrive, on the browser's own clock; the page's clock starts at navigation.
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let start = null, total = 0;
    const arrivals = [];
    cdp.on('Network.requestWillBeSent', (e) => {
      if (start === null) start = e.timestamp;
    });
    cdp.on('Network.dataReceived', (e) => arrivals.push([e.timestamp, e.encodedDataLength]));
    cdp.on('Network.loadingFinished', (e) => (total += e.encodedDataLength));
    // A service worker's own fetches go over the same emulated link and are counted too.
    const workers = [];
    const watchWorker = async (target) => {
      if (target.type() !== 'service_worker') return;
      const s = await target.createCDPSession();
      await s.send('Network.enable');
      await s.send('Network.emulateNetworkConditions', {offline: false, latency: link.latency,
        downloadThroughput: link.download, uploadThroughput: link.upload});
      s.on('Network.loadingFinished', (e) => (total += e.encodedDataLength));
      s.on('Network.dataReceived', (e) => arrivals.push([e.timestamp, e.encodedDataLength]));
      workers.push(s);
    };
    browser.on('targetcreated', watchWorker);
    const bytesBy = (ms) => arrivals.filter(([t]) => (t - start) * 1000 <= ms)
                                    .reduce((sum, [, n]) => sum + n, 0);
    await page.goto(server.url, {timeout: 0});
    const first = await firstTimeThat(page, '() => mirajion.firstFrameAt !== null') &&
                  await page.evaluate(() => mirajion.firstFrameAt);
    console.error(`  first title frame at ${(first / 1000).toFixed(1)} s`);
    const dumped = `JSON.parse(mirajion.dump() || '{}')`;
    const settled = `(Module.web.picturesPending ? Module.web.picturesPending() === 0 : true)`;

    await new Promise((r) => setTimeout(r, 2000));
    const play = toPage(phone, 240, 216);
    await page.touchscreen.tap(play.x, play.y);
    const selectAt = await firstTimeThat(page, `() => { const d = ${dumped}; return d.scene === 'stage' &&
                                                        d.stage.stageReady === 99 && ${settled}; }`);
    console.error(`  stage select settled at ${(selectAt / 1000).toFixed(1)} s`);
    await new Promise((r) => setTimeout(r, 500));
    await page.evaluate(() => document.getElementById('canvas').addEventListener(
        'pointerdown', () => (window.tappedAt = performance.now()), {once: true}));
    const tile = toPage(phone, 240, 684);
    await page.touchscreen.tap(tile.x, tile.y);
    const battleAt = await firstTimeThat(page, `() => { const d = ${dumped};
                                                        return d.scene === 'battle' && ${settled}; }`);
    const tappedAt = await page.evaluate(() => window.tappedAt);
    console.error(`  the battle started at ${(battleAt / 1000).toFixed(1)} s`);
    // Then the rest of the visit: until nothing has arrived for ten seconds.
    for (let quiet = 0; quiet < 10;) {
      const before = arrivals.length;
      await new Promise((r) => setTimeout(r, 1000));
      quiet = arrivals.length === before ? quiet + 1 : 0;
    }
    const downloads = await page.evaluate(() => mirajion.downloads || []);
    for (const d of downloads.slice(0, 6))
      console.error(`  ${d.name}: ${(d.bytes / 1e6).toFixed(3)} MB from ${(d.from / 1000).toFixed(2)} to ` +
                    `${((d.to ?? NaN) / 1000).toFixed(2)} s`);
    // A second visit in the same browser over the same link: the page and the files it asks for,
    // until its first title frame (whatever the browser kept, from its cache or the site's
    // service worker, costs nothing on the link).
    const visitBytes = total, firstBytes = bytesBy(first);
    total = 0;
    arrivals.length = 0;
    start = null;
    await page.reload({timeout: 0});
    const again = await firstTimeThat(page, '() => mirajion.firstFrameAt !== null') &&
                  await page.evaluate(() => mirajion.firstFrameAt);
    await new Promise((r) => setTimeout(r, 3000));
    const secondBytes = total;
    total = visitBytes;
    console.error(`  stage 1 tapped at ${(tappedAt / 1000).toFixed(2)} s`);
    return {first, firstBytes, select: selectAt, battle: battleAt - tappedAt,
            battleAt, total, again, secondBytes};
  } finally {
    await browser.close();
  }
}

async function network(runs) {
  const server = await serveSite(site, {caching: false});
  try {
    const visits = [];
    for (let i = 0; i < runs; ++i) {
      const v = await firstVisit(server);
      visits.push(v);
      console.log(`visit ${i + 1}: first title frame at ${(v.first / 1000).toFixed(2)} s after ` +
                  `${(v.firstBytes / 1e6).toFixed(3)} MB; stage select settled at ` +
                  `${(v.select / 1000).toFixed(2)} s; stage 1 started ${(v.battle / 1000).toFixed(2)} s ` +
                  `after its tap (${(v.battleAt / 1000).toFixed(2)} s); whole visit ` +
                  `${(v.total / 1e6).toFixed(3)} MB; second visit: first title frame at ` +
                  `${(v.again / 1000).toFixed(2)} s after ${(v.secondBytes / 1e3).toFixed(1)} kB`);
    }
    const m = (key, scale, digits) => (median(visits.map((v) => v[key])) / scale).toFixed(digits);
    console.log(`median of ${runs}: first title frame ${m('first', 1000, 2)} s after ` +
                `${m('firstBytes', 1e6, 3)} MB; stage 1 started ${m('battle', 1000, 2)} s after its ` +
                `tap; whole first visit ${m('total', 1e6, 3)} MB; second visit ${m('again', 1000, 2)} s ` +
                `after ${m('secondBytes', 1e3, 1)} kB`);
  } finally {
    server.close();
  }
}

// The tab's memory after a whole stage-12 battle played by the built-in player, drawn at phone
// size: the JavaScript heap, the program's memory, and the decoded pictures (the browser's decoded
// copies still open, and the WebGL textures), counted by wrapping the browser's calls that make and
// free them (so the count is the same for any build); and the resident memory of the page's and
// the GPU's processes beside them.
async function memory() {
  const server = await serveSite(site);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport(phone);
    await page.evaluateOnNewDocument(() => {
      const count = window.mirajionPictures = {bitmaps: new Set(), textures: new Map()};
      const make = window.createImageBitmap;
      window.createImageBitmap = (...args) => make(...args).then((b) => {
        count.bitmaps.add(b);
        return b;
      });
      const close = ImageBitmap.prototype.close;
      ImageBitmap.prototype.close = function () {
        count.bitmaps.delete(this);
        return close.call(this);
      };
      const gl = WebGLRenderingContext.prototype;
      const bind = gl.bindTexture, image = gl.texImage2D, remove = gl.deleteTexture;
      let bound = null;
      gl.bindTexture = function (target, texture) {
        bound = texture;
        return bind.call(this, target, texture);
      };
      gl.texImage2D = function (...a) {
        const [w, h] = a.length >= 9 ? [a[3], a[4]] : [a[5].width, a[5].height];
        if (bound) count.textures.set(bound, w * h * 4);
        return image.apply(this, a);
      };
      gl.deleteTexture = function (texture) {
        count.textures.delete(texture);
        return remove.call(this, texture);
      };
    });
    await page.evaluateOnNewDocument((a, f) => {
      window.mirajionArgs = a;
      window.mirajionFiles = f;
    }, ['--script', '/run/script.txt', '--profile', '/run/profile'],
    {'/run/script.txt': readFileSync(join(root, 'bench', 'scripts', 'battle12_autoplay.txt'), 'utf8')});
    await page.goto(server.url);
    await page.waitForFunction(() => mirajion.exitStatus !== null, {timeout: 0, polling: 1000});
    const cdp = await page.createCDPSession();
    await cdp.send('HeapProfiler.collectGarbage');
    const heap = await cdp.send('Runtime.getHeapUsage');
    const inPage = await page.evaluate(() => {
      const c = window.mirajionPictures;
      let bitmaps = 0, textures = 0;
      for (const b of c.bitmaps) bitmaps += b.width * b.height * 4;
      for (const n of c.textures.values()) textures += n;
      return {bitmaps, bitmapCount: [...c.bitmaps].filter((b) => b.width).length, textures,
              textureCount: c.textures.size, program: Module.HEAPU8.length,
              frames: JSON.parse(mirajion.dump() || '{}').frame};
    });
    const session = await browser.target().createCDPSession();
    const {processInfo} = await session.send('SystemInfo.getProcessInfo');
    const resident = {};
    for (const p of processInfo) {
      try {
        const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p.id}/status`, 'utf8'))[1]);
        resident[p.type] = (resident[p.type] || 0) + kb * 1024;
      } catch {
        // gone already
      }
    }
    const mb = (n) => (n / 1e6).toFixed(1);
    const sum = heap.usedSize + inPage.program + inPage.bitmaps + inPage.textures;
    console.log(`after a stage-12 battle (${inPage.frames} frames): JS heap ${mb(heap.usedSize)} MB, ` +
                `program memory ${mb(inPage.program)} MB, decoded pictures open ${mb(inPage.bitmaps)} MB ` +
                `(${inPage.bitmapCount}), WebGL textures ${mb(inPage.textures)} MB ` +
                `(${inPage.textureCount}); in all ${mb(sum)} MB. Resident: renderer ` +
                `${mb(resident.renderer || 0)} MB, GPU process ${mb(resident.GPU || 0)} MB`);
  } finally {
    await browser.close();
    server.close();
  }
}

// The heavy scene's picture at phone size (its design area: the bars are the page's) drawn with
// the fill savings and drawn plain, the same script and seed: the pixels that differ and by how
// much.
async function pixels() {
  const script = readFileSync(join(root, 'bench', 'scripts', 'battle12_window.txt'), 'utf8')
                     .replace(/^frames \d+\s*$/m, 'frames 600\nwindowshot /run/page.png');
  const browser = await launchBrowser();
  const shots = [];
  const server = await serveSite(site);
  try {
    for (const plain of [false, true]) {
      const page = await browser.newPage();
      await page.setViewport(phone);
      if (plain) await page.evaluateOnNewDocument(() => (window.mirajionPlainDrawing = true));
      await page.evaluateOnNewDocument((a, f) => {
        window.mirajionArgs = a;
        window.mirajionFiles = f;
      }, ['--headless', '--script', '/run/script.txt', '--profile', '/run/profile'], {'/run/script.txt': script});
      await page.goto(server.url);
      await page.waitForFunction(() => window.mirajion?.exitStatus != null, {timeout: 240000, polling: 200});
      shots.push(await page.evaluate(() => mirajion.readBytes('/run/page.png')));
      await page.close();
    }
    const page = await browser.newPage();
    const result = await page.evaluate(async (a, b) => {
      // The design area of the picture: the bars around it are the page's, not the game's.
      const decode = async (bytes) => {
        const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], {type: 'image/png'}));
        const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        c.drawImage(bitmap, 0, 0);
        const scale = Math.min(bitmap.width / 480, bitmap.height / 720);
        const x = Math.ceil((bitmap.width - 480 * scale) / 2), y = Math.ceil((bitmap.height - 720 * scale) / 2);
        return c.getImageData(x, y, bitmap.width - 2 * x, bitmap.height - 2 * y).data;
      };
      const [x, y] = [await decode(a), await decode(b)];
      // The largest channel difference of each pixel, gathered in bands.
      let differ = 0, most = 0;
      const histogram = {};
      const band = (d) => (d <= 2 ? '1-2' : d <= 8 ? '3-8' : d <= 32 ? '9-32' : 'over 32');
      for (let i = 0; i < x.length; i += 4) {
        const d = Math.max(Math.abs(x[i] - y[i]), Math.abs(x[i + 1] - y[i + 1]), Math.abs(x[i + 2] - y[i + 2]));
        if (!d) continue;
        ++differ;
        most = Math.max(most, d);
        histogram[band(d)] = (histogram[band(d)] || 0) + 1;
      }
      return {pixels: x.length / 4, differ, most, histogram};
    }, shots[0], shots[1]);
    console.log(`heavy scene at phone size, fill savings against plain: ${result.differ} of ` +
                `${result.pixels} pixels differ, by at most ${result.most} levels ` +
                `(${JSON.stringify(result.histogram)})`);
  } finally {
    await browser.close();
    server.close();
  }
}

// How far each folder's copy of the music is from the desktop's, decoded by the browser: the
// difference as noise, over the whole band and over what a phone's speaker gives out.
async function music(folders) {
  const tracks = ['tsujo', 'tsujo2', 'tsujo3', 'tsujo4', 'boss1', 'boss2', 'lastboss', 'zenmetsu',
                  'stage', 'win'];
  const reference = join(root, 'build', 'dev', 'assets');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    for (const folder of folders) {
      const ratios = [], speaker = [], spectra = [], kept = [];
      let bytes = 0;
      for (const t of tracks) {
        const a = readFileSync(join(reference, `${t}.mp3`)), b = readFileSync(join(folder, `${t}.mp3`));
        bytes += b.length;
        const r = await page.evaluate(async (x, y) => {
          const decode = (bytes) => new OfflineAudioContext(2, 1, 44100)
                                        .decodeAudioData(new Uint8Array(bytes).buffer);
          const [p, q] = [await decode(x), await decode(y)];
          // The same signal through a phone speaker's band: 300 Hz to 8 kHz.
          const band = async (buffer) => {
            const c = new OfflineAudioContext(2, buffer.length, buffer.sampleRate);
            const s = c.createBufferSource();
            s.buffer = buffer;
            const low = c.createBiquadFilter(), high = c.createBiquadFilter();
            high.type = 'highpass';
            high.frequency.value = 300;
            low.type = 'lowpass';
            low.frequency.value = 8000;
            s.connect(high).connect(low).connect(c.destination);
            s.start();
            return c.startRendering();
          };
          // The two decoders may start a few hundred samples apart: line them up where a second of
          // the louder channel matches best.
          const x0 = p.getChannelData(0), y0 = q.getChannelData(0);
          const from = Math.min(5 * 44100, Math.floor(x0.length / 3)), span = 44100;
          let offset = 0, best = -Infinity;
          for (let k = -2048; k <= 2048; ++k) {
            let c = 0;
            for (let i = from; i < from + span; i += 2) c += x0[i] * (y0[i + k] || 0);
            if (c > best) [best, offset] = [c, k];
          }
          const snr = (u, v) => {
            let signal = 0, noise = 0;
            const n = Math.min(u.length, v.length - offset) - 4096;
            for (let ch = 0; ch < 2; ++ch) {
              const a = u.getChannelData(ch), b = v.getChannelData(ch);
              for (let i = 4096; i < n; ++i) {
                signal += a[i] * a[i];
                noise += (a[i] - b[i + offset]) ** 2;
              }
            }
            return 10 * Math.log10(signal / Math.max(noise, 1e-12));
          };
          // A coder keeps what is heard, not the waveform: the spectra's magnitudes compared, in
          // frames of 2048 samples, over the speaker's band.
          const fft = (re, im) => {
            const n = re.length;
            for (let i = 1, j = 0; i < n; ++i) {
              let bit = n >> 1;
              for (; j & bit; bit >>= 1) j ^= bit;
              j ^= bit;
              if (i < j) [re[i], re[j], im[i], im[j]] = [re[j], re[i], im[j], im[i]];
            }
            for (let len = 2; len <= n; len <<= 1) {
              const a = -2 * Math.PI / len;
              for (let i = 0; i < n; i += len)
                for (let k = 0; k < len / 2; ++k) {
                  const c = Math.cos(a * k), sn = Math.sin(a * k);
                  const ur = re[i + k], ui = im[i + k];
                  const vr = re[i + k + len / 2] * c - im[i + k + len / 2] * sn;
                  const vi = re[i + k + len / 2] * sn + im[i + k + len / 2] * c;
                  re[i + k] = ur + vr, im[i + k] = ui + vi;
                  re[i + k + len / 2] = ur - vr, im[i + k + len / 2] = ui - vi;
                }
            }
          };
          // Also the whole spectrum of each, summed over the track: where the coder stops keeping
          // what the desktop's copy has (the highest frequency where the copy has a hundredth of
          // its energy or more).
          const n2 = 1024, whole = [new Float64Array(n2), new Float64Array(n2)];
          const spectral = () => {
            const n = 2048, lo = Math.ceil(300 * n / 44100), hi = Math.floor(8000 * n / 44100);
            let signal = 0, noise = 0;
            for (let ch = 0; ch < 2; ++ch) {
              const a = p.getChannelData(ch), b = q.getChannelData(ch);
              for (let at = 4096; at + n < Math.min(a.length, b.length - offset); at += n) {
                const ar = new Float64Array(n), ai = new Float64Array(n);
                const br = new Float64Array(n), bi = new Float64Array(n);
                for (let i = 0; i < n; ++i) {
                  const w = 0.5 - 0.5 * Math.cos(2 * Math.PI * i / n);
                  ar[i] = a[at + i] * w;
                  br[i] = b[at + i + offset] * w;
                }
                fft(ar, ai);
                fft(br, bi);
                for (let k = 0; k < n2; ++k) {
                  const x = Math.hypot(ar[k], ai[k]), y = Math.hypot(br[k], bi[k]);
                  whole[0][k] += x * x;
                  whole[1][k] += y * y;
                  if (k < lo || k > hi) continue;
                  signal += x * x;
                  noise += (x - y) ** 2;
                }
              }
            }
            return 10 * Math.log10(signal / Math.max(noise, 1e-12));
          };
          const distance = spectral();
          // (Only where the desktop's copy has something: above its own coder's cut both are empty.)
          const peak = Math.max(...whole[0]);
          let cut = n2;
          while (cut > 1 && (whole[0][cut - 1] < 1e-6 * peak || whole[1][cut - 1] < 0.01 * whole[0][cut - 1]))
            --cut;
          return [snr(p, q), snr(await band(p), await band(q)), distance, cut * 44100 / 2048];
        }, [...a], [...b]);
        ratios.push(r[0]);
        speaker.push(r[1]);
        spectra.push(r[2]);
        kept.push(r[3]);
      }
      console.log(`${folder}: ${(bytes / 1e6).toFixed(2)} MB; against the desktop's music: signal ` +
                  `to noise median ${median(ratios).toFixed(1)} dB (worst ${Math.min(...ratios).toFixed(1)}), ` +
                  `in a phone speaker's band ${median(speaker).toFixed(1)} dB ` +
                  `(worst ${Math.min(...speaker).toFixed(1)}); the spectra in that band ` +
                  `${median(spectra).toFixed(1)} dB apart (worst ${Math.min(...spectra).toFixed(1)}); ` +
                  `kept up to ${(median(kept) / 1000).toFixed(1)} kHz`);
    }
  } finally {
    await browser.close();
  }
}

const [what = 'figures', arg] = process.argv.slice(2);
if (what === 'shots') await shots(arg || join(root, 'build', 'web', 'shots'));
else if (what === 'network') await network(Number(arg || 3));
else if (what === 'memory') await memory();
else if (what === 'pixels') await pixels();
else if (what === 'music') await music(process.argv.slice(3).map((d) => resolve(d)));
else if (what === 'cpu') await cpu(arg && resolve(arg));
else await figures();
