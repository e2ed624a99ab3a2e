// Serves the built site on 127.0.0.1 for trying it in a browser: node serve.js [PORT] [FOLDER]
// (tools/web --serve runs it). Only files inside the folder are served.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {join, extname, normalize, resolve} from 'node:path';
import {types} from './tests/page.js';

const port = Number(process.argv[2] || 8080);
const site = resolve(process.argv[3] || join(import.meta.dirname ?? '.', '..', 'build', 'web', 'site'));

createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = normalize(join(site, path === '/' ? 'index.html' : path));
  if (!file.startsWith(site)) return res.writeHead(403).end();
  try {
    const body = await readFile(file);
    res.writeHead(200, {'content-type': types[extname(file)] || 'application/octet-stream'});
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
}).listen(port, '127.0.0.1', () => console.log(`serving ${site} at http://127.0.0.1:${port}/ (Ctrl-C stops)`));
