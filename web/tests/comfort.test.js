// The comfort options in a real browser: a page whose reader asks for reduced motion starts with
// the flashing reduced (the opening's caption only dims as it blinks), one that does not starts
// with the game's own blink (the caption goes out and back ten times a second).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {serveSite, launchBrowser, siteBuilt, phone} from './page.js';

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

// The blinking caption's opacity every two frames through the opening's blink (3.45 s to 5.45 s
// after the battle is made), on a phone-sized page with or without reduced motion asked for.
async function blinkOpacities(reducedMotion) {
  const page = await browser.newPage();
  await page.setViewport(phone);
  await page.emulateMediaFeatures([
    {name: 'prefers-reduced-motion', value: reducedMotion ? 'reduce' : 'no-preference'}]);
  let script = 'seed 3\nstart battle 1\nframes 200\n';
  for (let f = 200; f < 340; f += 2) script += 'frames 2\ndump\n';
  await page.evaluateOnNewDocument((s) => {
    window.mirajionArgs = ['--headless', '--script', '/run/script.txt', '--profile', '/run/profile'];
    window.mirajionFiles = {'/run/script.txt': s};
  }, script);
  await page.goto(server.url);
  assert.equal(await page.evaluate(() => window.mirajion.exited), 0);
  const output = await page.evaluate(() => mirajion.output);
  await page.close();
  return output.filter((l) => l.startsWith('{'))
      .map((l) => JSON.parse(l).nodes.readyBlinkSprite.opacity);
}

test('reduced motion asked for by the browser reduces the flashing until the player chooses', async () => {
  // Before and after the blink the caption is out (0); inside it, the game's goes out too.
  const inside = (all) => all.slice(all.findIndex((o) => o > 0), all.findLastIndex((o) => o > 0) + 1);
  const game = inside(await blinkOpacities(false));
  assert.ok(game.includes(0) && Math.max(...game) > 150, `the game's blink: ${game}`);
  const reduced = inside(await blinkOpacities(true));
  assert.ok(Math.min(...reduced) >= 110, `dimmed only: ${reduced}`);
  assert.ok(Math.min(...reduced) < 150 && Math.max(...reduced) > 240, `it still blinks: ${reduced}`);
});
