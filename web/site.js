// The built site's files answered over HTTP, shared by `tools/web --serve` (serve.js) and the
// browser tests: nothing here needs the tests' packages.
import {readFile} from 'node:fs/promises';
import {join, extname, normalize, resolve, sep} from 'node:path';

export const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Answers requests with the files of a site folder (index.html for the root), and nothing
// outside it (a sibling folder whose name starts with the site's is outside too); a path that
// does not decode is refused.
export function siteHandler(folder) {
  const inside = resolve(folder) + sep;
  return async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = normalize(join(inside, path === '/' ? 'index.html' : path));
    if (!file.startsWith(inside)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {'content-type': types[extname(file)] || 'application/octet-stream'});
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  };
}
