// Pictures and figures of the browser build, for a person to look at and for BENCHMARKS.md:
//   node measure.js shots [DIR]   the page at phone size: title, battle, level-up screen, end buttons
//   node measure.js figures       page load to the first title frame, heavy-scene frame times,
//                                 the download size
// Runs against build/web/site (tools/web builds it) in Debian's chromium, headless.
import {readdirSync, statSync, mkdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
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
    // Page load to the first title frame drawn: navigation start to the first frame, nine loads
    // (the browser's cache is off, so every load fetches the whole site from 127.0.0.1).
    const loads = [], fetched = [], decoded = [];
    for (let i = 0; i < 9; ++i) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      await page.goto(server.url);
      await page.evaluate(() => mirajion.firstFrame);
      const t = await page.evaluate(() => [mirajion.runtimeAt, Module.web.picturesDecodedAt,
                                           mirajion.firstFrameAt]);
      fetched.push(t[0]);
      decoded.push(t[1] - t[0]);
      loads.push(t[2]);
      await page.close();
    }
    console.log(`first title frame: median ${median(loads).toFixed(0)} ms, ` +
                `min ${Math.min(...loads).toFixed(0)}, max ${Math.max(...loads).toFixed(0)} (9 loads); ` +
                `of it: site fetched and compiled ${median(fetched).toFixed(0)} ms, pictures decoded ` +
                `${median(decoded).toFixed(0)} ms, the rest start-up and the first frame`);

    // The heaviest scene, drawn: 15 s of a stage-12 battle played by the built-in player in the
    // page's own loop, at phone size (390 x 844 at 2 device pixels a point: 780 x 1688 pixels)
    // and at the desktop window's size (480 x 720 at 1).
    const script = readFileSync(join(root, 'bench', 'scripts', 'battle12_window.txt'), 'utf8');
    for (const [name, viewport] of [['phone', phone],
                                    ['480x720', {width: 480, height: 720, deviceScaleFactor: 1}]]) {
      const page = await openGame(browser, server.url, {
        args: ['--script', '/run/script.txt', '--profile', '/run/profile'],
        files: {'/run/script.txt': script},
        viewport,
      });
      await page.evaluate(() => mirajion.exited);
      const t = await page.evaluate(() => mirajion.frameTimes());
      const work = t.work.slice(120), interval = t.interval.slice(120);  // past the opening
      console.log(`stage-12 battle drawn, ${name}: work per animation frame median ` +
                  `${median(work).toFixed(2)} ms, p99 ${percentile(work, 0.99).toFixed(2)} ms; ` +
                  `between animation frames median ${median(interval).toFixed(1)} ms, ` +
                  `p99 ${percentile(interval, 0.99).toFixed(1)} ms (${work.length} frames)`);
      await page.close();
    }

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

const [what = 'figures', dir = join(root, 'build', 'web', 'shots')] = process.argv.slice(2);
if (what === 'shots') await shots(dir);
else await figures();
