// Shared by the browser tests: the built site served on 127.0.0.1, Debian's chromium started
// headless with WebGL through SwiftShader, and a phone-sized touch page on it.
import {createServer} from 'node:http';
import {mkdtemp, rm} from 'node:fs/promises';
import {existsSync, readFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, extname, normalize, dirname} from 'node:path';
import {fileURLToPath} from 'node:url';
import {execFileSync} from 'node:child_process';
import puppeteer from 'puppeteer-core';
import {siteHandler} from '../site.js';

export {siteHandler, types} from '../site.js';

const here = dirname(fileURLToPath(import.meta.url));
export const root = normalize(join(here, '..', '..'));
export const site = process.env.MIRAJION_SITE || join(root, 'build', 'web', 'site');

// Serves a site folder (the built one unless told) on 127.0.0.1 at a free port, with the cache
// headers tools/web --serve sends unless told otherwise (siteHandler's options); the folder can be
// changed while it runs (a new version of the site at the same address). `hold(path)`, when given,
// may return a promise the answer to that path waits for (a slow link, as a test lays it out).
export async function serveSite(folder = site, {hold = null, ...options} = {}) {
  let handler = siteHandler(folder, {caching: true, ...options});
  const server = createServer(async (req, res) => {
    const waited = hold?.(new URL(req.url, 'http://x').pathname);
    if (waited) await waited;
    handler(req, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => server.close(),
    serve: (other) => (handler = siteHandler(other, {caching: true, ...options})),
  };
}

// The chromium on PATH (or MIRAJION_CHROMIUM).
export function chromiumPath() {
  if (process.env.MIRAJION_CHROMIUM) return process.env.MIRAJION_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set MIRAJION_CHROMIUM)');
}

export async function launchBrowser(extraArgs = []) {
  const profile = await mkdtemp(join(tmpdir(), 'mirajion-chromium-'));
  const args = [...extraArgs,
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', `--user-data-dir=${profile}`,
  ];
  // Chromium will not start as root without this; a player's browser never runs as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          userDataDir: profile, protocolTimeout: 240000});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    await rm(profile, {recursive: true, force: true});
  };
  return browser;
}

export const phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

// A new page at phone size; `args` and `files` go to the program before it starts.
// `setUp(page)`, when given, runs before the page is opened (to watch what the page calls, say).
export async function openGame(browser, url, {args = [], files = {}, viewport = phone, setUp = null} = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (setUp) await setUp(page);
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.evaluateOnNewDocument((a, f) => {
    window.mirajionArgs = a;
    window.mirajionFiles = f;
  }, args, files);
  await page.goto(url);
  page.problems = problems;
  return page;
}

// Runs a script as `--headless --script` does and gives back its output lines and status.
export async function runScript(browser, url, script, extraArgs = []) {
  const page = await openGame(browser, url, {
    args: ['--headless', '--script', '/run/script.txt', '--profile', '/run/profile', ...extraArgs],
    files: {'/run/script.txt': script},
  });
  const status = await page.evaluate(() => window.mirajion.exited);
  const result = await page.evaluate(() => ({output: mirajion.output, errors: mirajion.errors}));
  return {page, status, ...result};
}

// What the page shows now, as the player sees it (its canvases put together by the browser): the
// mean of the red, green and blue levels over each rectangle [x, y, width, height] in device
// pixels.
export async function shownLevels(page, rects) {
  const png = await page.screenshot({encoding: 'base64'});
  return page.evaluate(async (png, rects) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return rects.map(([x, y, w, h]) => {
      const d = g.getImageData(x, y, w, h).data;
      let sum = 0;
      for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
      return sum / (d.length / 4) / 3;
    });
  }, png, rects);
}

export function siteBuilt() {
  return existsSync(join(site, 'index.html')) && existsSync(join(site, 'sw.js'));
}

// The site's index, as the page's loader reads it from index.html.
export function siteIndex(folder = site) {
  const page = readFileSync(join(folder, 'index.html'), 'utf8');
  return JSON.parse(/<script id="site" type="application\/json">(.*?)<\/script>/s.exec(page)[1]);
}
