// The page as the online board's client, against the real board: mirajion-server serving the
// site and its board on one origin, playing every entry's replay with the desktop program. A
// battle won in the page waits in the browser's storage while the board cannot be reached, and
// once it answers the entry is sent, played by the server and listed with the time the page kept.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {launchBrowser, openGame, siteBuilt, site, root} from './page.js';

const serverProgram =
    process.env.MIRAJION_SERVER || join(root, 'build', 'dev', 'mirajion-server');
let browser, folder;

before(async () => {
  assert.ok(siteBuilt(), 'build the site first (tools/web)');
  assert.ok(existsSync(serverProgram), `build the board's server first (${serverProgram})`);
  folder = mkdtempSync(join(tmpdir(), 'mirajion-board-web-'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, {recursive: true, force: true});
});

// mirajion-server on 127.0.0.1 with the site and a SQLite board in the test's folder; its
// address from its first line.
function startBoard(listen = '127.0.0.1:0') {
  const child = spawn(serverProgram, ['--listen', listen, '--site', site, '--database',
                                      `sqlite:${join(folder, 'board.db')}`, '--workers', '2'],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:(\d+)\/)/);
      if (m) resolve({url: m[1], port: Number(m[2]), stop: () => new Promise((done) => {
        child.once('exit', done);
        child.kill('SIGTERM');
      })});
    });
    child.once('exit', (code) => reject(new Error(`mirajion-server ended (${code}): ${out}`)));
  });
}

// A hero strong enough that launching all round wins stage 1, reached through the stage select.
function strongHeroBattle() {
  const lines = ['seed 7', 'store lv 500', 'store rl 999', 'store bl 999', 'store yl 999',
                 'store pl 999', 'store rs 10.99', 'store bs 10.99', 'store ys 10.99',
                 'store ps 99900', 'start stage', 'frames 200', 'tap 240 684', 'frames 200'];
  for (let k = 0; k < 400; ++k) {
    const a = k * 2.39996, x1 = 240 + 150 * Math.cos(a), y1 = 360 + 150 * Math.sin(a);
    lines.push('down 240 360');
    for (let s = 1; s <= 10; ++s) {
      lines.push(`move ${(240 + (x1 - 240) * s / 10).toFixed(2)} ${(360 + (y1 - 360) * s / 10).toFixed(2)}`);
      lines.push('frames 1');
    }
    lines.push(`up ${x1.toFixed(2)} ${y1.toFixed(2)}`, 'frames 30');
  }
  lines.push('frames 600');
  return lines.join('\n') + '\n';
}

async function boardRows(board) {
  const reply = await fetch(`${board.url}api/boards/1`);
  assert.equal(reply.status, 200);
  return (await reply.json()).entries;
}

async function until(what, holds, seconds = 90) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const value = await holds();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what} within ${seconds} s`);
}

test('a battle won in the page waits in its storage, then is sent, verified and listed', async () => {
  let board = await startBoard();
  // Played headless: the page gives the network no turn until the run is over, so the entry can
  // only wait in the outbox, as it would offline.
  const page = await openGame(browser, board.url, {
    args: ['--headless', '--script', '/run/battle.txt'],
    files: {'/run/battle.txt': strongHeroBattle()},
  });
  assert.equal(await page.evaluate(() => mirajion.exited), 0);
  const kept = await page.evaluate(() => ({
    outbox: localStorage.getItem('mirajion:board-outbox'),
    profile: localStorage.getItem('mirajion:profile'),
  }));
  assert.ok(kept.outbox, 'the won battle waits in the browser\'s storage');
  const entry = JSON.parse(kept.outbox.split('\n')[0]);
  const time = Number(kept.profile.match(/^time1 int (\d+)$/m)[1]);
  assert.equal(entry.claim.stage, 1);
  assert.equal(entry.claim.frames, time);
  assert.match(entry.replay, /^seed \d+\n/);
  assert.match(entry.replay, /\nstart battle 1\n/);
  assert.deepEqual(await boardRows(board), []);

  // The board goes away and comes back on the same address; the page, opened again, sends what
  // waited as soon as the board answers.
  await board.stop();
  board = await startBoard(`127.0.0.1:${board.port}`);
  await page.evaluateOnNewDocument(() => {
    window.mirajionArgs = [];
    window.mirajionFiles = {};
  });
  await page.reload();
  const rows = await until('the entry listed', async () => {
    const r = await boardRows(board);
    return r.length ? r : null;
  });
  assert.equal(rows[0].frames, time);
  assert.equal(rows[0].name, entry.name);
  await until('the outbox emptied',
              () => page.evaluate(() => localStorage.getItem('mirajion:board-outbox') === ''));
  // With the site's service worker in charge, the board's own addresses still reach the board:
  // a visit to its health check or a board is its JSON, not the kept page.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 60000});
  for (const path of ['health', 'api/boards/1']) {
    const seen = await browser.newPage();
    await seen.goto(`${board.url}${path}`);
    const body = JSON.parse(await seen.evaluate(() => document.body.innerText));
    assert.ok(path === 'health' ? body.status === 'ok' : body.entries.length === 1, `${path}: ${JSON.stringify(body)}`);
    await seen.close();
  }
  assert.deepEqual(page.problems, []);
  await page.close();
  await board.stop();
});
