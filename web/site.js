// The built site's files answered over HTTP, shared by `tools/web --serve` (serve.js) and the
// browser tests: nothing here needs the tests' packages.
import {readFile} from 'node:fs/promises';
import {join, extname, normalize, resolve, sep} from 'node:path';

import {createHash} from 'node:crypto';
import {brotliCompressSync, gzipSync} from 'node:zlib';

export const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.pack': 'application/octet-stream', '.png': 'image/png', '.mp3': 'audio/mpeg',
  '.webmanifest': 'application/manifest+json',
};
const compressible = new Set(['.html', '.js', '.wasm', '.webmanifest']);
// Files named after their contents (name.HASH.ext) never change: a browser may keep them for good.
export const hashed = (file) => /\.[0-9a-f]{10}\.[a-z0-9.]+$/.test(file);

// Answers requests with the files of a site folder (index.html for the root), and nothing
// outside it (a sibling folder whose name starts with the site's is outside too); a path that
// does not decode is refused. With `caching`, the headers that let a browser keep what it
// fetched: files named after their contents for a year, the rest (the page, the service worker,
// the manifest) asked again each time and answered "not modified" when unchanged. With
// `compress`, text, code and the program's wasm go gzip- or brotli-compressed to a browser that
// takes them. Without either: a plain static server. `log`, when given, is told each path asked
// for.
export function siteHandler(folder, {caching = false, compress = false, log = null} = {}) {
  const inside = resolve(folder) + sep;
  const packed = new Map();  // file, encoding and version -> compressed bytes, made once
  return async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    log?.(path);
    const file = normalize(join(inside, path === '/' ? 'index.html' : path));
    if (!file.startsWith(inside)) {
      res.writeHead(403).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      res.writeHead(404).end();
      return;
    }
    const headers = {'content-type': types[extname(file)] || 'application/octet-stream'};
    if (caching) {
      const tag = `"${createHash('sha1').update(body).digest('hex').slice(0, 16)}"`;
      headers.etag = tag;
      headers['cache-control'] = hashed(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
      if (req.headers['if-none-match'] === tag) {
        res.writeHead(304, headers).end();
        return;
      }
    }
    if (compress && compressible.has(extname(file))) {
      const accepts = String(req.headers['accept-encoding'] || '');
      const encoding = /\bbr\b/.test(accepts) ? 'br' : /\bgzip\b/.test(accepts) ? 'gzip' : null;
      headers.vary = 'accept-encoding';
      if (encoding) {
        const key = `${file}:${encoding}:${createHash('sha1').update(body).digest('hex')}`;
        if (!packed.has(key))
          packed.set(key, encoding === 'br' ? brotliCompressSync(body) : gzipSync(body, {level: 9}));
        body = packed.get(key);
        headers['content-encoding'] = encoding;
      }
    }
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  };
}
