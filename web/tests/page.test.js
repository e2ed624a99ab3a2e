// The page a player meets, in a real browser at phone size with touch: the bar before the title,
// the game waiting for files on their way, what a new player's first screens need, the offline
// copy and a new version taking its place.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {serveSite, launchBrowser, openGame, shownLevels, siteBuilt, siteIndex, site, root, phone} from './page.js';

let browser;

before(async () => {
  assert.ok(siteBuilt(), 'build the site first (tools/web)');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

const dump = async (page) => JSON.parse((await page.evaluate(() => mirajion.dump())) || '{}');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Design points (origin bottom-left) to the page's CSS pixels through the letterbox.
function toPage(viewport, x, y) {
  const scale = Math.min(viewport.width / 480, viewport.height / 720);
  const ox = (viewport.width - 480 * scale) / 2, oy = (viewport.height - 720 * scale) / 2;
  return {x: ox + x * scale, y: oy + (720 - y) * scale};
}
const bar = (page) => page.evaluate(() => {
  const box = document.getElementById('loading');
  return box.hidden ? null : box.querySelector('.label').textContent;
});

test('a bar in bytes until the title, and the game waits while its screen lacks a file', async () => {
  const index = siteIndex();
  // Every download waits until the test lets it go: the title's pack first.
  const gates = new Map();
  for (const item of index.items) {
    let open;
    const shut = new Promise((resolve) => (open = resolve));
    gates.set(`/${item.url}`, {name: item.name, shut, open});
  }
  // The program's code too, so that the page is seen with its script run and its code on the way.
  for (const part of [index.program.wasm, index.program.wasm.gzip]) {
    let open;
    const shut = new Promise((resolve) => (open = resolve));
    gates.set(`/${part.url}`, {name: 'code', shut, open});
  }
  const release = (name) => [...gates.values()].filter((g) => g.name === name).forEach((g) => g.open());
  const server = await serveSite(site, {hold: (path) => gates.get(path)?.shut});
  // A phone turned, a key pressed, the browser's Back and the page's own dump before the program
  // runs: nothing reaches the program, nothing fails.
  const early = async (page) => {
    await page.evaluate(() => {
      window.dispatchEvent(new Event('resize'));
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.keyboard.press('Escape');
    await page.keyboard.press('p');
    assert.equal(await page.evaluate(() => mirajion.dump()), '');
  };
  try {
    // The bar is on the page itself, well within its first 100 KB.
    assert.ok(statSync(join(site, 'index.html')).size < 100_000);
    assert.match(readFileSync(join(site, 'index.html'), 'utf8'), /id="loading" role="progressbar"/);
    const page = await openGame(browser, server.url);
    const title = index.items[0];
    const program = index.program.js.gzip.bytes + index.program.wasm.gzip.bytes;  // compressed
    await page.waitForFunction(() => /\/ 0\.\d MB/.test(document.querySelector('#loading .label').textContent));
    const before = await bar(page);
    assert.equal(before.split(' / ')[1], `${((program + title.bytes) / 1e6).toFixed(1)} MB`,
                 'it counts the program and the title pack');
    assert.equal(await page.evaluate(() => mirajion.firstFrameAt), null);
    await page.waitForFunction(() => typeof Module._mirajion_web_dump === 'function');
    await early(page);
    // Its code here and the title's pack not: the program is made but has not started.
    release('code');
    await page.waitForFunction(() => Module.asm !== undefined);
    await early(page);
    assert.deepEqual(page.problems, []);

    release('title');
    await page.evaluate(() => mirajion.firstFrame);
    assert.equal(await bar(page), null, 'the bar goes with the first frame');
    assert.equal((await dump(page)).scene, 'title');

    // Play, with the stage select's pack still on its way: the screen waits, and says for what.
    const play = toPage(phone, 240, 216);
    await page.touchscreen.tap(play.x, play.y);
    await page.waitForFunction(() => !document.getElementById('loading').hidden, {timeout: 20000});
    const select = index.items.find((i) => i.name === 'select');
    assert.match(await bar(page), new RegExp(`/ ${(select.bytes / 1e6).toFixed(1)} MB$`));
    const stopped = await dump(page);
    await sleep(600);
    assert.equal((await dump(page)).frame, stopped.frame, 'the game went on without its pictures');
    assert.equal(stopped.scene, 'stage');

    release('select');
    await page.waitForFunction(() => JSON.parse(mirajion.dump()).stage?.stageReady === 99, {timeout: 20000});
    assert.equal(await bar(page), null);
    // Nothing drawn so far came from beyond the two packs.
    const allowed = new Set([...index.items[0].files, ...select.files].map(([n]) => `/assets/${n}`));
    const drawn = await page.evaluate(() => [...Module.web.drawnPictures]);
    assert.deepEqual(drawn.filter((p) => !allowed.has(p)), []);
    for (const g of gates.values()) g.open();
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    for (const g of gates.values()) g.open();
    server.close();
  }
});

test('a new player\'s title, stage select and first battle draw only what the first packs hold', async () => {
  // Played in the page's own loop (a script's run draws only its screenshots), small and at one
  // device pixel a point to be quick: Play, stage 1, the built-in player to the end buttons.
  const index = siteIndex();
  const upTo = index.items.findIndex((i) => i.name === 'battle-end');
  const first = new Set(index.items.slice(0, upTo + 1).flatMap((i) => i.files.map(([n]) => `/assets/${n}`)));
  const server = await serveSite();
  try {
    const page = await openGame(browser, server.url, {
      args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
      files: {'/run/script.txt': 'seed 7\nframes 30\ntap 240 216\nframes 200\ntap 240 684\n' +
                                 'autoplay on\nframes 2800\nquit\n'},
      viewport: {width: 160, height: 240, deviceScaleFactor: 1, isMobile: true, hasTouch: true},
    });
    await page.waitForFunction(() => mirajion.exitStatus !== null, {timeout: 240000, polling: 1000});
    assert.equal((await dump(page)).store.best, 1, 'the battle was won');
    const drawn = await page.evaluate(() => [...Module.web.drawnPictures]);
    assert.ok(drawn.includes('/assets/back.jpg') && drawn.includes('/assets/stageb.png'));
    assert.deepEqual(drawn.filter((p) => !first.has(p)), [], 'drawn from beyond battle-end');
    await page.close();
  } finally {
    server.close();
  }
});

// The site as the next release would have it: one picture's file changed (bytes after a JPEG's
// end, which every decoder leaves alone), built by the same tool into `out`.
function nextRelease(out) {
  const assets = mkdtempSync(join(tmpdir(), 'mirajion-assets-'));
  try {
    cpSync(join(root, 'build', 'dev', 'assets'), assets, {recursive: true});
    appendFileSync(join(assets, 'laststage.jpg'), 'next release');
    execFileSync('node', [join(root, 'web', 'build-site.mjs'), '--program', join(root, 'build', 'web', 'build'),
                          '--assets', assets, '--music', join(root, 'build', 'dev', 'web-music'),
                          '--icons', join(root, 'build', 'dev', 'web-icons'),
                          '--screenshots', join(root, 'build', 'web', 'screenshots'), '--out', out,
                          '--cache', join(root, 'build', 'web', 'optimized')], {stdio: 'ignore'});
  } finally {
    rmSync(assets, {recursive: true, force: true});
  }
}

test('offline once the site is kept; a new version replaces the old one whole, and says so once', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'mirajion-sites-'));
  const [one, two] = [join(dir, 'one'), join(dir, 'two')];
  cpSync(site, one, {recursive: true});
  nextRelease(two);
  const asked = [];
  const server = await serveSite(one, {log: (path) => asked.push(path)});
  try {
    const page = await openGame(browser, server.url);
    await page.evaluate(() => mirajion.firstFrame);
    // Everything come, then kept by the service worker, which takes the page over.
    await page.waitForFunction(() => mirajion.allFilesAt !== undefined, {timeout: 60000});
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 60000});
    const v1 = siteIndex(one).version, v2 = siteIndex(two).version;
    assert.notEqual(v1, v2);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`mirajion-${v1}`]);
    // The browser would put it on the home screen: its own check finds nothing missing, the app's
    // id is the manifest's, and the maskable icon and the screenshots are the sizes it says.
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    assert.equal((await cdp.send('Page.getAppId')).appId, `${server.url}mirajion`);
    const manifest = JSON.parse(readFileSync(join(one, 'manifest.webmanifest'), 'utf8'));
    const pngSize = (name) => {
      const b = readFileSync(join(one, name));
      return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
    };
    const maskable = manifest.icons.filter((i) => i.purpose === 'maskable');
    assert.equal(maskable.length, 1);
    assert.ok(manifest.screenshots.length > 0);
    for (const picture of [...manifest.icons, ...manifest.screenshots])
      assert.equal(pngSize(picture.src), picture.sizes, picture.src);
    await cdp.detach();

    // No network at all: the page and every file from the kept copy.
    asked.length = 0;
    await page.setOfflineMode(true);
    await page.reload();
    await page.evaluate(() => mirajion.firstFrame);
    await page.waitForFunction(() => mirajion.allFilesAt !== undefined, {timeout: 60000});
    assert.equal((await dump(page)).scene, 'title');
    assert.deepEqual(asked, [], 'the offline visit reached the server');
    await page.setOfflineMode(false);

    // The next release at the same address: kept whole beside the old one, then in its place.
    server.serve(two);
    asked.length = 0;
    await page.reload();
    await page.waitForFunction((v) => caches.keys().then((k) => k.length === 1 && k[0] === `mirajion-${v}`),
                               {timeout: 60000, polling: 500}, v2);
    const before = new Set(readFileSync(join(one, 'sw.js'), 'utf8').match(/"[^"]+"/g));
    const fetched = asked.filter((p) => /\.[0-9a-f]{10}\./.test(p));
    assert.ok(fetched.length > 0, 'the changed pack was fetched');
    assert.deepEqual(fetched.filter((p) => before.has(`"${p.slice(1)}"`)), [], 'an unchanged file was fetched again');
    const kept = await page.evaluate(async (v) => {
      const cache = await caches.open(`mirajion-${v}`);
      return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1) || './');
    }, v2);
    const worker = readFileSync(join(two, 'sw.js'), 'utf8');
    const files = [...JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]),
                   ...JSON.parse(/const PROGRAM = (\{.*\});/.exec(worker)[1]).gzip];
    assert.deepEqual([...new Set(kept)].sort(), files.sort(), 'the new copy is the new version, whole');

    // Its first start says so; the next one does not.
    await page.reload();
    await page.evaluate(() => mirajion.firstFrame);
    assert.equal(JSON.parse(await page.evaluate(() => document.getElementById('site').textContent)).version, v2);
    const shown = () => page.evaluate(() => {
      const note = document.getElementById('mirajion-note');
      return note && note.classList.contains('shown') ? note.textContent : null;
    });
    assert.equal(await shown(), 'Updated');
    await page.reload();
    await page.evaluate(() => mirajion.firstFrame);
    await sleep(300);
    assert.equal(await shown(), null);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    server.close();
    rmSync(dir, {recursive: true, force: true});
  }
});

// Waits until the dump of the moment holds.
const until = async (page, holds, what, ms = 30000) => {
  const end = Date.now() + ms;
  for (;;) {
    const d = await dump(page);
    if (holds(d)) return d;
    if (Date.now() > end) assert.fail(`${what} (last: ${JSON.stringify(d).slice(0, 300)})`);
    await sleep(50);
  }
};
const tapAt = (page, x, y) => {
  const at = toPage(phone, x, y);
  return page.touchscreen.tap(at.x, at.y);
};
const backShown = (page) => page.evaluate(() => !document.getElementById('back').hidden);

test('a way back from every screen Esc leaves: the page\'s back button and the browser\'s Back', async () => {
  const server = await serveSite();
  try {
    const page = await openGame(browser, server.url);
    await page.evaluate(() => mirajion.firstFrame);
    const onTitle = (d) => d.scene === 'title' && !d.screen && d.nodes.manualSprite.opacity === 0;
    await until(page, onTitle, 'no title');
    assert.equal(await backShown(page), false, 'the title has nothing to go back from');
    const ways = {
      button: () => page.click('#back'),
      browser: () => page.evaluate(() => history.back()),
    };
    for (const [way, goBack] of Object.entries(ways)) {
      // The stage select and the manual have no Back of their own: the page's button shows.
      await tapAt(page, 240, 230);
      await until(page, (d) => d.scene === 'stage' && d.stage.stageReady === 99, 'no stage select');
      assert.equal(await backShown(page), true);
      await goBack();
      await until(page, onTitle, `${way}: the stage select did not go back to the title`);
      await tapAt(page, 240, 115);
      await until(page, (d) => d.nodes.manualSprite.opacity === 255, 'no manual');
      await page.waitForFunction(() => !document.getElementById('back').hidden);
      await goBack();
      await until(page, onTitle, `${way}: the manual did not close`);
    }
    // The records and the about page have their own Back; the browser's Back closes them too.
    for (const [y, name] of [[172, 'records'], [57, 'about']]) {
      await tapAt(page, 240, y);
      await until(page, (d) => d.screen?.name === name, `no ${name}`);
      assert.equal(await backShown(page), false, `${name} has a Back button of its own`);
      await page.evaluate(() => history.back());
      await until(page, onTitle, `the browser's Back did not close ${name}`);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    server.close();
  }
});

test('a hidden tab comes back to its battle paused under the pause panel', async () => {
  const server = await serveSite();
  try {
    const page = await openGame(browser, server.url, {
      args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
      files: {'/run/script.txt': 'seed 5\nstart battle 1\nframes 1000000\n'},
    });
    await until(page, (d) => d.battle?.battlePhase === 98, 'the battle never started', 60000);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    // (A blow that staggers the hero at that moment leaves nothing to pause: hidden again.)
    let d;
    for (let attempt = 0; !d; ++attempt) {
      await until(page, (x) => x.battle?.battlePhase === 98, 'the battle is not being played');
      await setHidden(true);
      await sleep(300);
      await setHidden(false);
      try {
        d = await until(page, (x) => x.screen?.name === 'pause', 'no pause panel', 3000);
      } catch (e) {
        if (attempt === 4) throw e;
      }
    }
    assert.equal(d.battle.battlePhase, 97, 'the battle is paused');
    const frame = d.frame;
    await sleep(500);
    assert.equal((await dump(page)).battle.battlePhase, 97, 'it stays paused until the player resumes');
    assert.ok((await dump(page)).frame > frame, 'the frames go on under the panel');
    await page.close();
  } finally {
    server.close();
  }
});

test('the bars show the scene\'s own background dimmed; a phone on its side is told to turn it', async () => {
  const server = await serveSite();
  try {
    const page = await openGame(browser, server.url);
    await page.evaluate(() => mirajion.firstFrame);
    await sleep(300);
    // What the page shows: the bar above the game (below the full-screen button), and the game's
    // top rows below it.
    const sample = async () => {
      const [w, h] = await page.evaluate(() => [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio]);
      const scale = Math.min(w / 480, h / 720);
      const top = Math.floor((h - 720 * scale) / 2);
      const [bar, game] = await shownLevels(page, [[0, Math.floor(top / 2), w, Math.floor(top / 4)],
                                                   [0, top + 4, w, 36]]);
      return {top, bar, game};
    };
    const s = await sample();
    assert.ok(s.top > 100, 'a tall phone has a bar above the game');
    assert.ok(s.bar > 3, `the bar is not black (${s.bar})`);
    assert.ok(s.bar < s.game * 0.6, `the bar is dimmer than the game (${s.bar} against ${s.game})`);

    const turn = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    assert.equal(await turn(), 'none');
    await page.setViewport({width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
                            isLandscape: true});
    await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
    assert.match(await page.evaluate(() => document.getElementById('turn').innerText), /Turn your phone upright/);
    assert.equal((await dump(page)).scene, 'title', 'the game goes on, letterboxed');
    await page.close();
  } finally {
    server.close();
  }
});

test('touch-only texts, the page\'s language, storage kept once there is progress, vibration', async () => {
  const server = await serveSite();
  try {
    // The player's storage asked to be kept once, when the profile first holds progress.
    const page = await openGame(browser, server.url, {
      args: ['--script', '/run/script.txt'],
      files: {'/run/script.txt': 'store best 2\nframes 5\n'},
    });
    await page.evaluateOnNewDocument(() => {
      window.keepAsked = 0;
      const persist = navigator.storage.persist.bind(navigator.storage);
      navigator.storage.persist = () => (++window.keepAsked, persist());
    });
    await page.reload();
    assert.equal(await page.evaluate(() => mirajion.exited), 0);
    assert.equal(await page.evaluate(() => window.keepAsked), 1);
    await page.reload();
    assert.equal(await page.evaluate(() => mirajion.exited), 0);
    assert.equal(await page.evaluate(() => window.keepAsked), 0, 'asked again');

    // The player's page: English from the browser, the about page without keys or paths.
    await page.evaluateOnNewDocument(() => {
      window.mirajionArgs = [];
      window.mirajionFiles = {};
    });
    await page.reload();
    await page.evaluate(() => mirajion.firstFrame);
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    await tapAt(page, 240, 57);
    const about = await until(page, (d) => d.screen?.name === 'about', 'no about page');
    const lines = about.screen.lines.join('\n');
    assert.match(lines, /Tap the hero: fire bolts/);
    assert.match(lines, /kept in this browser/);
    assert.doesNotMatch(lines, /Esc|F11|F3|\/profile|\/config/);
    // The options: the language switch turns the page's language too.
    await tapAt(page, 240, about.screen.areas[about.screen.buttons.indexOf('options')][1] + 20);
    const options = await until(page, (d) => d.screen?.name === 'options', 'no options');
    const language = options.screen.areas[options.screen.buttons.indexOf('language')];
    await tapAt(page, language[0] + language[2] / 2, language[1] + language[3] / 2);
    await page.waitForFunction(() => document.documentElement.lang === 'ja');
    // Its Fullscreen switch is the browser's Fullscreen API; a vibration switch on a phone, among
    // the comfort switches.
    const press = async (name) => {
      const d = await dump(page);
      const [x, y, w, h] = d.screen.areas[d.screen.buttons.indexOf(name)];
      await tapAt(page, x + w / 2, y + h / 2);
    };
    await press('fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
    await press('fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
    await press('comfort');
    const comfort = await until(page, (d) => d.screen?.buttons?.includes('vibration'),
                                'no vibration switch among the comfort options');
    assert.equal(comfort.screen.name, 'comfort');
    await page.close();

    // A browser without the Fullscreen API (a phone's, often): no switch, no button.
    const bare = await openGame(browser, server.url, {
      setUp: (p) => p.evaluateOnNewDocument(() => {
        for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled'])
          Object.defineProperty(Document.prototype, name, {get: () => false});
      }),
    });
    await bare.evaluate(() => mirajion.firstFrame);
    assert.equal(await bare.evaluate(() => document.getElementById('fullscreen').hidden), true);
    await tapAt(bare, 240, 57);
    const bareAbout = await until(bare, (d) => d.screen?.name === 'about', 'no about page');
    await tapAt(bare, 240, bareAbout.screen.areas[bareAbout.screen.buttons.indexOf('options')][1] + 20);
    const bareOptions = await until(bare, (d) => d.screen?.name === 'options', 'no options');
    assert.ok(!bareOptions.screen.buttons.includes('fullscreen'), bareOptions.screen.buttons.join(' '));
    assert.deepEqual(bare.problems, []);
    await bare.close();

    // A battle on the phone: the kills vibrate; with the option off, nothing does. The settings
    // are the site's, in the browser's storage (the options above kept theirs there).
    const battle = async (settings) => {
      const setUp = await browser.newPage();
      await setUp.goto(`${server.url}manifest.webmanifest`);
      await setUp.evaluate((text) => localStorage.setItem('mirajion-config:settings', text), settings);
      await setUp.close();
      const game = await openGame(browser, server.url, {
        args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
        files: {'/run/script.txt': 'seed 7\nstart battle 1\nautoplay on\nframes 1200\nquit\n'},
        setUp: (p) => p.evaluateOnNewDocument(() => {
          window.pulses = [];
          navigator.vibrate = (ms) => (window.pulses.push(ms), true);
        }),
      });
      await game.waitForFunction(() => mirajion.exitStatus !== null, {timeout: 120000, polling: 500});
      const d = await dump(game);
      const counted = await game.evaluate(() => Module.web.vibrations);
      const pulses = await game.evaluate(() => window.pulses);
      await game.close();
      const hero = d.units.find((u) => u.tag === 0);
      return {killed: 20 - d.battle.enemiesLeft, hurt: hero.hp < d.battle.playerStartHp, counted, pulses};
    };
    const on = await battle('# mirajion settings\nvibration 1\n');
    assert.ok(on.killed > 0, 'nothing was beaten');
    assert.ok(on.hurt, 'the hero took no blow');
    assert.equal(on.counted, on.pulses.length);
    // A kill is a short pulse, a blow taken a longer one.
    const short = on.pulses.filter((ms) => ms <= 20).length, long = on.pulses.length - short;
    assert.ok(short >= on.killed, `${short} short vibrations for ${on.killed} enemies beaten`);
    assert.ok(long > 0, 'the blows taken did not vibrate');
    const off = await battle('# mirajion settings\nvibration 0\n');
    assert.equal(off.counted, 0);
  } finally {
    server.close();
  }
});
