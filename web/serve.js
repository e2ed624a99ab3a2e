// Serves the built site on 127.0.0.1 for trying it in a browser: node serve.js [PORT] [FOLDER]
// (tools/web --serve runs it). Only files inside the folder are served.
import {createServer} from 'node:http';
import {resolve} from 'node:path';
import {siteHandler, site} from './tests/page.js';

const port = Number(process.argv[2] || 8080);
const folder = resolve(process.argv[3] || site);
createServer(siteHandler(folder)).listen(port, '127.0.0.1', () =>
  console.log(`serving ${folder} at http://127.0.0.1:${port}/ (Ctrl-C stops)`));
