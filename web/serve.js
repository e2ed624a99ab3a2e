// Serves the built site on 127.0.0.1 for trying it in a browser: node serve.js [PORT] [FOLDER]
// (tools/web --serve runs it). Only files inside the folder are served; text, code and the wasm
// compressed (brotli or gzip, as the browser takes them), files named after their contents kept by
// the browser for a year, the rest revalidated on each visit. A port already in use is one line
// and exit status 1.
import {createServer} from 'node:http';
import {resolve, dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {siteHandler} from './site.js';

const here = dirname(fileURLToPath(import.meta.url));
const port = Number(process.argv[2] || 8080);
const folder = resolve(process.argv[3] || join(here, '..', 'build', 'web', 'site'));
const server = createServer(siteHandler(folder, {caching: true, compress: true}));
server.on('error', (error) => {
  const why = error.code === 'EADDRINUSE' ? `port ${port} is in use` : error.message;
  console.error(`tools/web: cannot serve on 127.0.0.1:${port}: ${why}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () =>
  console.log(`serving ${folder} at http://127.0.0.1:${port}/ (Ctrl-C stops)`));
