// The browser build in a real browser: Debian's chromium headless, at phone size with touch,
// against the built site served on 127.0.0.1. The page runs the program's scripts and gives its
// dumps and trace in the same formats as the desktop program's `--headless --script`.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, writeFileSync, readFileSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {serveSite, launchBrowser, openGame, runScript, shownLevels, siteBuilt, root, phone} from './page.js';

let server, browser;

before(async () => {
  assert.ok(siteBuilt(), 'build the site first (tools/web)');
  server = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const dumpEvery = (step, frames) => {
  let out = '';
  for (let f = 0; f < frames; f += step) out += `frames ${step}\ndump\n`;
  return out;
};
const parse = (lines) => lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
const findFrom = (dumps, from, holds) => {
  for (let i = from; i < dumps.length; ++i) if (holds(dumps[i])) return i;
  return -1;
};

test('a fresh profile plays the title, the stage select and stage 1 to the end buttons', async () => {
  const script = 'seed 11\nautoplay on\n' + dumpEvery(10, 60 * 60) +
                 'screenshot /run/design.png\nwindowshot /run/page.png\n';
  const run = await runScript(browser, server.url, script, ['--trace', '/run/trace.jsonl']);
  assert.equal(run.status, 0, run.errors.join('\n'));
  const d = parse(run.output);
  assert.equal(d[0].scene, 'title');
  assert.equal(d[0].nodes.nextLabel.text, 'NEXT:第1次大規模侵攻');
  const select = findFrom(d, 0, (x) => x.scene === 'stage');
  assert.ok(select > 0, 'never reached the stage select');
  const fight = findFrom(d, select, (x) => x.scene === 'battle' && x.battle.battlePhase === 98);
  assert.ok(fight > select, 'the battle never opened');
  assert.equal(d[fight].stagelv, 1);
  const buttons = findFrom(d, fight, (x) => x.scene === 'battle' && x.battle.battlePhase === 99 &&
                                            x.nodes.stageButton.opacity === 255);
  assert.ok(buttons > fight, 'the end buttons never showed');
  assert.equal(d[buttons].battle.enemiesLeft, 0);
  assert.equal(d[buttons].store.best, 1, 'the win is in the profile');

  const trace = run.page.evaluate(() => mirajion.readFile('/run/trace.jsonl'));
  const events = (await trace).trim().split('\n').map((l) => JSON.parse(l));
  assert.deepEqual(events[0], {frame: 0, event: 'seed', value: 11});
  const scenes = events.filter((e) => e.event === 'scene').map((e) => e.name);
  assert.deepEqual(scenes.slice(0, 3), ['title', 'stage', 'battle']);
  assert.ok(events.some((e) => e.event === 'music' && e.action === 'play' && e.name === 'win.mp3'));
  // The pictures a script takes: the design area, and the page's canvas with its bars.
  const pngSize = async (path) => {
    const bytes = await run.page.evaluate((p) => mirajion.readBytes(p), path);
    assert.deepEqual(bytes.slice(1, 4), [0x50, 0x4e, 0x47], `${path} is a PNG`);
    const be32 = (at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
    return [be32(16), be32(20)];
  };
  assert.deepEqual(await pngSize('/run/design.png'), [480, 720]);
  assert.deepEqual(await pngSize('/run/page.png'), [phone.width * phone.deviceScaleFactor,
                                                     phone.height * phone.deviceScaleFactor]);
  assert.deepEqual(run.page.problems, []);
  await run.page.close();
});

// The desktop program beside the page: the same script, the same bytes.
function runNative(script, extraArgs = []) {
  const program = process.env.MIRAJION_NATIVE || join(root, 'build', 'dev', 'mirajion');
  assert.ok(existsSync(program), `no desktop program at ${program} (build the dev preset)`);
  const dir = mkdtempSync(join(tmpdir(), 'mirajion-native-'));
  try {
    writeFileSync(join(dir, 'script.txt'), script);
    const out = execFileSync(program, ['--headless', '--script', join(dir, 'script.txt'), '--profile',
                                       join(dir, 'profile'), '--trace', join(dir, 'trace.jsonl'), ...extraArgs],
                             {encoding: 'utf8', maxBuffer: 256 << 20, stdio: ['ignore', 'pipe', 'ignore']});
    return {output: out.split('\n').filter((l) => l.startsWith('{')),
            trace: readFileSync(join(dir, 'trace.jsonl'), 'utf8')};
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}
const sha = (text) => createHash('sha256').update(text).digest('hex');

test('the same seed and script give the same dumps and trace on the desktop and in the browser', async () => {
  // A whole stage-1 battle won by the built-in player, then its level-up screen.
  const script = 'seed 7\nstart battle 1\nautoplay on\n' + dumpEvery(15, 2400);
  const native = runNative(script);
  const run = await runScript(browser, server.url, script, ['--trace', '/run/trace.jsonl']);
  assert.equal(run.status, 0, run.errors.join('\n'));
  const web = parse(run.output).map((d) => JSON.stringify(d));
  assert.equal(web.length, native.output.length);
  assert.ok(native.output.some((l) => l.includes('"battlePhase":99')), 'the battle was not won');
  for (let i = 0; i < web.length; ++i) {
    if (run.output[i] !== native.output[i]) {
      // Show where the two first part, with some of what stands around it.
      const a = native.output[i], b = run.output[i];
      let k = 0;
      while (a[k] === b[k]) ++k;
      const around = (t) => t.slice(Math.max(0, k - 200), k + 200);
      assert.fail(`dump ${i} differs at character ${k}:\n desktop ${around(a)}\n browser ${around(b)}`);
    }
  }
  assert.equal(sha(run.output.join('\n')), sha(native.output.join('\n')));
  const webTrace = await run.page.evaluate(() => mirajion.readFile('/run/trace.jsonl'));
  if (sha(webTrace) !== sha(native.trace)) {
    const a = native.trace.split('\n'), b = webTrace.split('\n');
    const i = a.findIndex((line, k) => line !== b[k]);
    assert.fail(`trace line ${i + 1} differs:\n desktop ${a[i]}\n browser ${b[i]}`);
  }
  await run.page.close();
});

// Design points (origin bottom-left) to the page's CSS pixels through the letterbox.
function toPage(viewport, x, y) {
  const scale = Math.min(viewport.width / 480, viewport.height / 720);
  const ox = (viewport.width - 480 * scale) / 2, oy = (viewport.height - 720 * scale) / 2;
  return {x: ox + x * scale, y: oy + (720 - y) * scale};
}

test('a lock, a bolt and a launch by real touches on the phone-sized page', async () => {
  const page = await openGame(browser, server.url, {
    args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
    files: {'/run/script.txt': 'seed 5\nstart battle 1\nframes 1000000\n'},
  });
  await page.evaluate(() => mirajion.firstFrame);
  const dump = async () => JSON.parse(await page.evaluate(() => mirajion.dump()));
  const waitFor = async (holds, what, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      const d = await dump();
      if (holds(d)) return d;
      if (Date.now() > end) assert.fail(`${what} (last: ${JSON.stringify(d.battle).slice(0, 300)})`);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const t = page.touchscreen;
  // An enemy on screen: its design point is the unit's arena point less the camera.
  const onScreen = (d) => d.units.find((u) => (u.tag === 3 || u.tag === 9) &&
                                             u.x - d.battle.cameraX > 60 && u.x - d.battle.cameraX < 420 &&
                                             u.y - d.battle.cameraY > 250 && u.y - d.battle.cameraY < 660);
  let d = await waitFor((x) => x.battle.battlePhase === 98 && onScreen(x), 'no enemy came on screen');

  // Lock: a touch down on the enemy marks it (the mark shows from the frame after the touch).
  // Enemies move while the touch travels to the page: a miss lifts and tries again.
  const locked = (x) => x.battle.lockThisTouch === 1 && x.nodes.boltSprite.opacity === 255;
  for (let attempt = 0; ; ++attempt) {
    d = await waitFor((x) => x.battle.battlePhase === 98 && onScreen(x) &&
                             x.nodes.boltSprite.opacity === 0, 'no enemy came on screen');
    const enemy = onScreen(d);
    const at = toPage(phone, enemy.x - d.battle.cameraX, enemy.y - d.battle.cameraY);
    await t.touchStart(at.x, at.y);
    try {
      d = await waitFor(locked, 'the touch locked nothing', 2000);
      break;
    } catch (e) {
      await t.touchEnd();
      // Late rather than missed: the mark is this touch's.
      if ((await dump()).nodes.boltSprite.opacity === 255) break;
      if (attempt === 9) {
        const x = await dump();
        throw new Error(`no lock: touch at ${enemy.x - d.battle.cameraX},${enemy.y - d.battle.cameraY}; ` +
                        `lock ${x.battle.lockThisTouch} start ${x.battle.touchStartX},${x.battle.touchStartY} ` +
                        `mark ${JSON.stringify(x.nodes.boltSprite)} ring ${x.nodes.ringSprite.opacity} ` +
                        `camera ${x.battle.cameraX},${x.battle.cameraY} player ${x.nodes.playerSprite.opacity}`);
      }
    }
  }
  await t.touchEnd().catch(() => {});  // already lifted when the mark came late
  d = await waitFor((x) => x.battle.lockThisTouch === 0, 'the lock touch never ended');

  // Bolt: a tap on the hero fires at the mark.
  const hero = d.units.find((u) => u.tag === 0);
  const heroAt = toPage(phone, hero.x - d.battle.cameraX, hero.y - d.battle.cameraY);
  await t.tap(heroAt.x, heroAt.y);
  d = await waitFor((x) => x.battle.boltActive === 1, 'the tap fired no bolt');

  // Launch: a long drag down from the hero, released, throws it up.
  d = await dump();
  const from = toPage(phone, d.units[0].x - d.battle.cameraX, d.units[0].y - d.battle.cameraY);
  await t.touchStart(from.x, from.y);
  for (let k = 1; k <= 12; ++k) {
    await t.touchMove(from.x + 4 * k, from.y + 14 * k);
    await new Promise((r) => setTimeout(r, 20));
  }
  d = await waitFor((x) => x.battle.dragLevel > 0, 'the drag never charged');
  await t.touchEnd();
  await waitFor((x) => x.battle.launchVelY !== 0 && x.units[0].vy > 0, 'the hero was not launched');

  // One finger at a time: a second finger's touches are ignored until the first lifts.
  const first = await t.touchStart(...Object.values(toPage(phone, 100, 600)));
  d = await waitFor((x) => Math.abs(x.battle.touchStartX - 100) < 1, 'the first finger did not arrive');
  assert.ok(Math.abs(d.battle.touchStartY - 600) < 1, 'the touch point is mapped through the letterbox');
  const second = await t.touchStart(...Object.values(toPage(phone, 380, 300)));
  await second.move(...Object.values(toPage(phone, 370, 320)));
  await second.end();
  await first.move(...Object.values(toPage(phone, 104, 600)));
  d = await waitFor((x) => Math.abs(x.battle.lastTouchX - 104) < 1, 'the first finger\'s move was lost');
  assert.ok(Math.abs(d.battle.touchStartX - 100) < 1, 'the second finger took over the touch');
  await first.end();

  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a touch that starts on the bars beside the game reaches it, beyond the design area', async () => {
  const page = await openGame(browser, server.url, {
    args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
    files: {'/run/script.txt': 'seed 5\nstart battle 1\nframes 1000000\n'},
  });
  await page.evaluate(() => mirajion.firstFrame);
  const dump = async () => JSON.parse(await page.evaluate(() => mirajion.dump()));
  await page.waitForFunction(() => JSON.parse(mirajion.dump()).battle.battlePhase === 98, {timeout: 60000});
  // On the bar above the game (the bars' canvas, not the game's): design points above its top.
  assert.equal(await page.evaluate(() => document.elementFromPoint(100, 20).id), 'bars');
  await page.touchscreen.touchStart(100, 20);
  await page.waitForFunction(() => JSON.parse(mirajion.dump()).battle.touchStartY > 0, {timeout: 5000});
  const d = await dump();
  const scale = phone.width / 480, top = (phone.height - 720 * scale) / 2;
  assert.ok(Math.abs(d.battle.touchStartX - 100 / scale) < 0.01, `x ${d.battle.touchStartX}`);
  assert.ok(Math.abs(d.battle.touchStartY - (720 + (top - 20) / scale)) < 0.01, `y ${d.battle.touchStartY}`);
  await page.touchscreen.touchEnd();
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('sound: the battle\'s music and effects decode and play once a touch has unlocked the audio', async () => {
  const page = await openGame(browser, server.url, {
    args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
    files: {'/run/script.txt': 'seed 5\nstart battle 1\nframes 1000000\n'},
  });
  await page.evaluate(() => mirajion.firstFrame);
  await page.touchscreen.tap(20, 20);  // on the bar above the game: a touch, but not the game's
  await page.waitForFunction(() => Module.web.soundState() === 'running', {timeout: 10000});
  await page.waitForFunction(() => Module.web.soundCounts.tracks >= 1 && Module.web.soundCounts.effects >= 1,
                             {timeout: 30000});
  const counts = await page.evaluate(() => Module.web.soundCounts);
  assert.equal(counts.undecodable, 0, 'every sound the battle asked for decodes');
  await page.close();
});

test('the page hidden and shown is the game going to the background and coming back', async () => {
  const page = await openGame(browser, server.url, {
    args: ['--script', '/run/script.txt', '--profile', '/run/profile', '--trace', '/run/trace.jsonl'],
    files: {'/run/script.txt': 'seed 5\nstart battle 1\nframes 1000000\n'},
  });
  await page.evaluate(() => mirajion.firstFrame);
  const frame = async () => JSON.parse(await page.evaluate(() => mirajion.dump())).frame;
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await page.waitForFunction(() => JSON.parse(mirajion.dump()).frame > 30);
  // The step is 1/60 s of real time at most: a slow animation frame (software WebGL here) never
  // makes the game run faster afterwards.
  const [f0, t0] = await page.evaluate(() => [JSON.parse(mirajion.dump()).frame, performance.now()]);
  await new Promise((r) => setTimeout(r, 1500));
  const [f1, t1] = await page.evaluate(() => [JSON.parse(mirajion.dump()).frame, performance.now()]);
  assert.ok(f1 - f0 <= Math.ceil((t1 - t0) * 60 / 1000) + 2, `${f1 - f0} frames in ${t1 - t0} ms`);
  assert.ok(f1 > f0, 'the game runs');
  await setHidden(true);
  const hiddenAt = await frame();
  await new Promise((r) => setTimeout(r, 600));
  assert.ok(await frame() <= hiddenAt + 2, 'the game ran on while the page was hidden');  // a pass may have begun
  await setHidden(false);
  await page.waitForFunction((f) => JSON.parse(mirajion.dump()).frame > f + 10, {}, hiddenAt);
  const events = (await page.evaluate(() => mirajion.readFile('/run/trace.jsonl'))).trim().split('\n')
                     .map((l) => JSON.parse(l)).filter((e) => e.event === 'lifecycle').map((e) => e.name);
  assert.deepEqual(events, ['background', 'foreground']);
  await page.close();
});

test('the attract mode plays on a profile of its own, and --record writes a script the desktop replays exactly', async () => {
  // The player's own profile, in the browser's storage before the page starts.
  const page = await browser.newPage();
  await page.setViewport(phone);
  await page.evaluateOnNewDocument(() => {
    localStorage.setItem('mirajion:profile', 'lv int 4\nbest int 2\n');
    window.mirajionArgs = ['--autoplay', '--seed', '23', '--lang', 'ja', '--record', '/tmp/run.txt'];
    window.mirajionFiles = {};
  });
  await page.goto(server.url);
  await page.evaluate(() => mirajion.firstFrame);
  // Into a battle, with the built-in player's touches recorded on the way.
  await page.waitForFunction(() => {
    const d = JSON.parse(mirajion.dump());
    return d.scene === 'battle' && d.battle.battlePhase === 98;
  }, {timeout: 120000, polling: 200});
  await new Promise((r) => setTimeout(r, 3000));
  // The dump and the recording of one moment (no frame runs inside one evaluation).
  const now = await page.evaluate(() => ({dump: mirajion.dump(), recorded: mirajion.readFile('/tmp/run.txt')}));
  const dump = JSON.parse(now.dump);
  // A fresh profile's player opens stage 1; on the player's own (best 2) it would open stage 3.
  assert.equal(dump.stagelv, 1, 'the attract mode played on the player\'s own profile');
  assert.equal(dump.store.best, 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('mirajion:profile')), 'lv int 4\nbest int 2\n');
  const lines = now.recorded.trim().split('\n');
  assert.equal(lines[1], 'seed 23');
  assert.ok(lines.some((l) => l.startsWith('down ')), 'the player\'s touches were recorded');
  // Played on the desktop to the same frame, the recording gives the same dump.
  const recordedFrames = lines.filter((l) => l.startsWith('frames ')).reduce((n, l) => n + Number(l.slice(7)), 0);
  const script = `${now.recorded}frames ${dump.frame - recordedFrames}\ndump\n`;
  const native = runNative(script, ['--lang', 'ja']);
  assert.equal(native.output.length, 1);
  assert.equal(native.output[0], now.dump);
  assert.deepEqual(page.problems ?? [], []);
  await page.close();
});

test('the profile stays in the browser\'s storage across a reload; damaged storage falls back', async () => {
  const page = await openGame(browser, server.url, {
    args: ['--script', '/run/script.txt'],
    files: {'/run/script.txt': 'store lv 4\nstore best 2\nstore rs 1.5\nframes 5\n'},
  });
  assert.equal(await page.evaluate(() => mirajion.exited), 0);
  // Reloaded with no script: the title on the player's own profile.
  await page.evaluateOnNewDocument(() => {
    window.mirajionArgs = [];
    window.mirajionFiles = {};
  });
  await page.reload();
  await page.evaluate(() => mirajion.firstFrame);
  let d = JSON.parse(await page.evaluate(() => mirajion.dump()));
  assert.equal(d.scene, 'title');
  assert.equal(d.store.lv, 4);
  assert.equal(d.store.best, 2);
  assert.equal(d.store.rs, 1.5);
  assert.equal(await page.evaluate(() => localStorage.getItem('mirajion:profile').split('\n')[0]),
               '# mirajion profile');

  // A damaged profile: the readable entries are kept, the damaged text is kept aside.
  await page.evaluate(() => localStorage.setItem('mirajion:profile', 'lv int 3\nbest int two\n'));
  await page.reload();
  await page.evaluate(() => mirajion.firstFrame);
  d = JSON.parse(await page.evaluate(() => mirajion.dump()));
  assert.equal(d.store.lv, 3);
  assert.equal(d.store.best, 0);
  const kept = await page.evaluate(() => ({
    aside: localStorage.getItem('mirajion:profile.damaged-1'),
    profile: localStorage.getItem('mirajion:profile'),
    said: mirajion.errors.join('\n'),
  }));
  assert.equal(kept.aside, 'lv int 3\nbest int two\n');
  assert.match(kept.profile, /^lv int 3$/m);
  assert.match(kept.said, /damaged at line 2/);
  await page.close();
});

test('a profile the full storage has no room to set aside is never saved over', async () => {
  const page = await openGame(browser, server.url);
  await page.evaluate(() => mirajion.firstFrame);
  const cases = [
    {what: 'a damaged profile in a full storage', text: 'lv int 3\nbest int two\n', fill: true},
    {what: 'a profile of 3 MB', text: 'lv int 3\n' + '# a long profile\n'.repeat(3 << 16),
     fill: false},
  ];
  for (const c of cases) {
    await page.evaluate((text, fill) => {
      localStorage.clear();
      localStorage.setItem('mirajion:profile', text);
      for (let chunk = fill ? 'x'.repeat(1 << 20) : '', i = 0; chunk.length > 0;) {
        try {
          localStorage.setItem('filler' + i++, chunk);
        } catch {
          chunk = chunk.substring(0, chunk.length >> 1);
        }
      }
    }, c.text, c.fill);
    await page.reload();
    await page.evaluate(() => mirajion.firstFrame);
    const d = JSON.parse(await page.evaluate(() => mirajion.dump()));
    assert.equal(d.store.lv, 3, c.what);
    assert.equal(d.saveFailure, 'the damaged profile cannot be set aside', c.what);
    const after = await page.evaluate(() => ({
      profile: localStorage.getItem('mirajion:profile'),
      aside: localStorage.getItem('mirajion:profile.damaged-1'),
      said: mirajion.errors.join('\n'),
    }));
    assert.equal(after.profile, c.text, `${c.what}: saved over`);
    assert.equal(after.aside, null, c.what);
    assert.match(after.said, /could not be set aside: No space left on device/, c.what);
    assert.doesNotMatch(after.said, /kept as/, c.what);
  }
  await page.evaluate(() => localStorage.clear());
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('no content of the browser\'s storage stops the page from starting', async () => {
  const page = await openGame(browser, server.url);
  await page.evaluate(() => mirajion.firstFrame);
  // Keys anything on the same origin may have written: names that are no file of ours, and
  // values that are no file we wrote.
  await page.evaluate(() => {
    localStorage.clear();
    const hostile = {
      'mirajion:.': 'x', 'mirajion:..': 'x', 'mirajion-config:.': '', 'mirajion-config:..': 'x',
      'mirajion:.profile.tmp-00': 'lv int 9\n', 'mirajion:a/b': 'x', 'mirajion:': 'x',
      ['mirajion:' + 'p'.repeat(300)]: 'x', 'mirajion:profile.lock': '\u0000\u00ff',
      'mirajion:profile': '\ufefflv int 5\nbest int \u001b[31mtwo\n\u0000',
      'mirajion-config:settings': 'music-volume 40\n\u001b]0;title\u0007 1\n',
    };
    for (const [key, value] of Object.entries(hostile)) localStorage.setItem(key, value);
  });
  await page.reload();
  const started = await Promise.race([
    page.evaluate(() => mirajion.firstFrame.then(() => true)),
    new Promise((resolve) => setTimeout(() => resolve(false), 30000)),
  ]);
  assert.ok(started, 'the page never drew its first frame');
  const d = JSON.parse(await page.evaluate(() => mirajion.dump()));
  assert.equal(d.scene, 'title');
  assert.equal(d.store.lv, 5, 'the readable entries of the damaged profile are kept');
  assert.deepEqual(page.problems, []);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('the page around the game: a full-screen button, no scrolling, zooming or selection', async () => {
  const page = await openGame(browser, server.url);
  await page.evaluate(() => mirajion.firstFrame);
  const style = await page.evaluate(() => {
    const body = getComputedStyle(document.body), canvas = document.getElementById('canvas');
    const bars = document.getElementById('bars'), r = canvas.getBoundingClientRect();
    return {touch: body.touchAction, select: body.userSelect, overflow: body.overflow,
            bars: [bars.clientWidth, bars.clientHeight], canvas: [r.left, r.top, r.width, r.height],
            pixels: [canvas.width, canvas.height], scroll: document.scrollingElement.scrollHeight,
            viewport: document.querySelector('meta[name=viewport]').content};
  });
  assert.equal(style.touch, 'none');
  assert.equal(style.select, 'none');
  assert.equal(style.overflow, 'hidden');
  assert.deepEqual(style.bars, [phone.width, phone.height], 'the bars fill the page');
  // The game's canvas over the design area, in whole device pixels.
  const gameHeight = 720 * phone.width / 480;
  assert.deepEqual(style.canvas, [0, (phone.height - gameHeight) / 2, phone.width, gameHeight]);
  assert.deepEqual(style.pixels, [phone.width * 2, gameHeight * 2]);
  assert.ok(style.scroll <= phone.height, 'nothing to scroll');
  assert.match(style.viewport, /user-scalable=no/);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement, {timeout: 5000});
  await page.click('#fullscreen');
  await page.waitForFunction(() => !document.fullscreenElement, {timeout: 5000});
  // In a bar beside the game while one has room; at the game's own shape, in its bottom corner,
  // away from the screens' own buttons at the top.
  assert.ok(await page.evaluate(() => document.getElementById('fullscreen').getBoundingClientRect().bottom) <
            (phone.height - 720 * phone.width / 480) / 2, 'in the bar above the game');
  // As large as every button for a finger: 44 CSS pixels (the way back has the same size).
  const sizes = await page.evaluate(() => ['fullscreen', 'back'].map((id) => {
    const el = document.getElementById(id), hidden = el.hidden;
    el.hidden = false;
    const r = el.getBoundingClientRect();
    el.hidden = hidden;
    return [r.width, r.height];
  }));
  for (const [w, h] of sizes) assert.ok(w >= 44 && h >= 44, `a page button ${w} x ${h}`);
  await page.setViewport({width: 480, height: 720, deviceScaleFactor: 1});
  await page.waitForFunction(() => document.getElementById('fullscreen').getBoundingClientRect().top > 600);
  assert.equal(await page.evaluate(() => document.getElementById('fullscreen').hidden), false);
  await page.close();
});

test('drawing starts over when the browser gives back a WebGL context it took away', async () => {
  const page = await openGame(browser, server.url);
  await page.evaluate(() => mirajion.firstFrame);
  // The middle of the title screen as the page shows it.
  const centre = async () => (await shownLevels(page, [[phone.width - 20, phone.height - 20, 40, 40]]))[0];
  assert.ok(await centre() > 30, 'the title is drawn');
  const painted = () => page.evaluate(() => Module.web.barsDrawn);
  const before = await painted();
  await page.evaluate(() => {
    window.lose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
    window.lose.loseContext();
  });
  await new Promise((r) => setTimeout(r, 300));
  await page.evaluate(() => window.lose.restoreContext());
  // A new renderer draws everything again, the bars' picture with it.
  await page.waitForFunction((n) => Module.web.barsDrawn > n, {timeout: 10000}, before);
  assert.ok(await centre() > 30, 'the title is drawn again');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('share puts the text on the clipboard with a short note where there is no share sheet', async () => {
  const page = await openGame(browser, server.url);
  await page.evaluate(() => mirajion.firstFrame);
  const context = browser.defaultBrowserContext();
  await context.overridePermissions(server.url.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write',
                                                                   'clipboard-sanitized-write']);
  const hasShareSheet = await page.evaluate(() => !!navigator.share);
  await page.evaluate(() => Module.web.share('mirajion share text'));
  if (!hasShareSheet) {
    await page.waitForSelector('#mirajion-note.shown', {timeout: 5000});
    assert.equal(await page.$eval('#mirajion-note', (e) => e.textContent), 'Copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'mirajion share text');
  }
  await page.close();
});
