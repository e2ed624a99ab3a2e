// `tools/web --serve`'s server (serve.js over site.js): the site's files and nothing beside it,
// a bad path refused without stopping the server, and a port in use said in one line.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {createServer, get} from 'node:http';
import {spawn} from 'node:child_process';
import {mkdtempSync, mkdirSync, writeFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, dirname} from 'node:path';
import {fileURLToPath} from 'node:url';
import {siteHandler} from '../site.js';

const here = dirname(fileURLToPath(import.meta.url));

const fetchStatus = (port, path) => new Promise((resolve, reject) => {
  get({host: '127.0.0.1', port, path}, (res) => {
    res.resume();
    resolve(res.statusCode);
  }).on('error', reject);
});

test('the site is served and nothing outside it, whatever the path says', async () => {
  const top = mkdtempSync(join(tmpdir(), 'mirajion-serve-'));
  const site = join(top, 'site');
  mkdirSync(site);
  mkdirSync(join(top, 'site2'));
  writeFileSync(join(site, 'index.html'), 'page');
  writeFileSync(join(top, 'site2', 'secret.txt'), 'not for the web');
  writeFileSync(join(top, 'secret.txt'), 'not for the web');
  const server = createServer(siteHandler(site));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  try {
    const cases = [
      ['/', 200],
      ['/index.html', 200],
      ['/missing.png', 404],
      ['/%2e%2e/secret.txt', 404],  // the URL itself stays inside: no such file
      ['/..%2fsecret.txt', 403],
      ['/..%2fsite2%2fsecret.txt', 403],
      ['/%E0%A4%A', 400],
      ['/index.html', 200],  // still serving after the bad ones
    ];
    for (const [path, status] of cases) assert.equal(await fetchStatus(port, path), status, path);
  } finally {
    server.close();
    rmSync(top, {recursive: true, force: true});
  }
});

test('a port in use is one line and exit status 1', async () => {
  const taken = createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  const port = taken.address().port;
  try {
    const child = spawn(process.execPath, [join(here, '..', 'serve.js'), String(port), here]);
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    const status = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(status, 1);
    assert.deepEqual(err.trim().split('\n'), [`tools/web: cannot serve on 127.0.0.1:${port}: port ${port} is in use`]);
  } finally {
    taken.close();
  }
});
