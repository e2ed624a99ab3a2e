// Puts the browser build's site together (tools/web runs it):
//   node web/build-site.mjs --program DIR --assets DIR --music DIR --icons DIR --screenshots DIR
//                     --out DIR [--cache DIR]
// The program's .js and .wasm, the assets in the packs web/packs.txt lays out (the PNG pictures
// recompressed by optipng, the same pixels in fewer bytes; the music from --music in place of the
// assets' own), each file named after a hash of its contents so that a browser keeps it for good
// and a new version fetches only what changed; index.html with the page's loader and the site's
// index (every file, its pack and its place there, every picture's size) inlined, the service
// worker with the list of files to keep offline, the web manifest, icons and screenshots.
import {createHash} from 'node:crypto';
import {execFile} from 'node:child_process';
import {copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync,
        writeFileSync} from 'node:fs';
import {basename, dirname, extname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import {gzipSync} from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const run = promisify(execFile);

function fail(message) {
  console.error(`web/build-site.mjs: ${message}`);
  process.exit(1);
}

function options(argv) {
  const known = ['program', 'assets', 'music', 'icons', 'screenshots', 'out', 'cache'];
  const o = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!known.includes(name) || i + 1 >= argv.length) fail(`unknown or incomplete argument '${argv[i]}'`);
    o[name] = resolve(argv[i + 1]);
  }
  for (const name of known.slice(0, 6)) if (!o[name]) fail(`missing --${name} DIR`);
  o.cache ||= join(o.out, '..', 'optimized');
  return o;
}

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex');
// name.ext -> name.HASH.ext, the hash of the contents (ten hex digits).
const hashedName = (name, bytes) => {
  const ext = extname(name);
  return `${basename(name, ext)}.${hashOf(bytes).slice(0, 10)}${ext}`;
};

// The width and height a PNG or JPEG file declares.
export function pictureSize(bytes, name) {
  if (bytes.length > 24 && bytes.readUInt32BE(0) === 0x89504e47)
    return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  if (bytes[0] === 0xff && bytes[1] === 0xd8) {
    for (let at = 2; at + 9 < bytes.length;) {
      if (bytes[at] !== 0xff) break;
      const marker = bytes[at + 1];
      if (marker === 0xff) {
        ++at;
        continue;
      }
      // A start of frame (not DHT, JPG or DAC, which share the range): height, then width.
      if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
        return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
      at += 2 + bytes.readUInt16BE(at + 2);
    }
  }
  fail(`${name}: not a PNG or JPEG picture whose size can be read`);
}

// The sections of packs.txt: [{name, separately, patterns}] in order.
export function readPacks(text) {
  const sections = [];
  for (const [n, raw] of text.split('\n').entries()) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const header = /^\[([a-z0-9-]+)( separately)?\]$/.exec(line);
    if (header) {
      sections.push({name: header[1], separately: !!header[2], patterns: []});
    } else if (!sections.length || line.startsWith('[')) {
      fail(`packs.txt:${n + 1}: expected [name] or [name separately] before '${line}'`);
    } else {
      sections.at(-1).patterns.push(...line.split(/\s+/));
    }
  }
  return sections;
}

const matcher = (pattern) =>
  new RegExp('^' + pattern.replace(/[.+?^${}()|\\]/g, '\\$&').replace(/\*/g, '.*') + '$');

// Every PNG through optipng once (kept in the cache by its contents' hash): the same pixels, fewer
// bytes. Eight at a time.
async function optimised(files, cache) {
  mkdirSync(cache, {recursive: true});
  const out = new Map();
  const jobs = [...files];
  const worker = async () => {
    for (let f; (f = jobs.shift());) {
      const bytes = readFileSync(f);
      const kept = join(cache, `${hashOf(bytes)}.png`);
      if (!existsSync(kept)) {
        const work = `${kept}.${process.pid}.tmp.png`;
        copyFileSync(f, work);
        try {
          await run('optipng', ['-quiet', '-o2', work]);
        } catch (e) {
          rmSync(work, {force: true});
          fail(e.code === 'ENOENT' ? 'optipng is not installed (tools/install-web-deps.sh installs it)'
                                   : `optipng failed on ${basename(f)}: ${e.message}`);
        }
        renameSync(work, kept);
      }
      out.set(f, readFileSync(kept));
    }
  };
  await Promise.all(Array.from({length: 8}, worker));
  return out;
}

async function build(o) {
  const sections = readPacks(readFileSync(join(here, 'packs.txt'), 'utf8'));
  // The asset folder's files, the browser's own music in place of the desktop's. The desktop's
  // window icon is not the page's.
  const names = readdirSync(o.assets).filter((n) => !n.startsWith('.') && n !== 'mirajion-icon.png').sort();
  const source = new Map(names.map((n) => [n, join(o.assets, n)]));
  for (const n of readdirSync(o.music)) {
    if (!source.has(n)) fail(`${join(o.music, n)}: no such track among the assets`);
    source.set(n, join(o.music, n));
  }
  const pngs = await optimised([...source.values()].filter((f) => f.endsWith('.png')), o.cache);
  const bytesOf = (n) => pngs.get(source.get(n)) || readFileSync(source.get(n));

  // Each file in the first section that names it; the rest in `more`, music a track at a time.
  const placed = new Map();
  for (const s of sections) {
    for (const p of s.patterns) {
      const m = matcher(p);
      const hits = names.filter((n) => m.test(n));
      if (!hits.length) fail(`packs.txt: [${s.name}] names '${p}', which no asset matches`);
      for (const n of hits) if (!placed.has(n)) placed.set(n, s);
    }
  }
  const rest = names.filter((n) => !placed.has(n));
  sections.push({name: 'more', separately: false},
                {name: 'more-music', separately: true});
  for (const n of rest) placed.set(n, sections.at(n.endsWith('.mp3') && bytesOf(n).length > 100000 ? -1 : -2));

  rmSync(o.out, {recursive: true, force: true});
  mkdirSync(o.out, {recursive: true});
  const outputs = [];  // the hashed files, for the service worker
  const write = (name, bytes) => {
    writeFileSync(join(o.out, name), bytes);
    outputs.push(name);
    return name;
  };

  const items = [];
  for (const s of sections) {
    const files = names.filter((n) => placed.get(n) === s);
    if (!files.length) continue;
    if (s.separately) {
      for (const n of files) {
        const bytes = bytesOf(n);
        items.push({name: n, url: write(hashedName(n, bytes), bytes), bytes: bytes.length,
                    files: [[n, 0, bytes.length]]});
      }
      continue;
    }
    const parts = files.map(bytesOf);
    const pack = Buffer.concat(parts);
    let offset = 0;
    const index = files.map((n, i) => {
      const entry = [n, offset, parts[i].length];
      offset += parts[i].length;
      return entry;
    });
    items.push({name: s.name, url: write(hashedName(`${s.name}.pack`, pack), pack),
                bytes: pack.length, files: index});
  }

  const pictures = {};
  for (const n of names) if (/\.(png|jpe?g)$/i.test(n)) pictures[n] = pictureSize(bytesOf(n), n);

  // The program's code, also gzip-compressed: a browser that can decompress a stream (nearly all
  // of them) fetches the compressed copy, from any host (a plain one compresses nothing).
  const program = {};
  const programFiles = {gzip: [], plain: []};
  for (const ext of ['js', 'wasm']) {
    const bytes = readFileSync(join(o.program, `mirajion.${ext}`));
    const packed = gzipSync(bytes, {level: 9});
    program[ext] = {url: write(hashedName(`mirajion.${ext}`, bytes), bytes), bytes: bytes.length,
                    gzip: {url: write(`${hashedName(`mirajion.${ext}`, bytes)}.gz`, packed), bytes: packed.length}};
    programFiles.plain.push(program[ext].url);
    programFiles.gzip.push(program[ext].gzip.url);
  }

  // The page's own files, under fixed names (they are asked for again on every visit).
  const manifest = readFileSync(join(here, 'manifest.webmanifest'), 'utf8');
  const icons = ['icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
  for (const n of icons) copyFileSync(join(o.icons, n), join(o.out, n));
  const screenshots = readdirSync(o.screenshots).filter((n) => n.endsWith('.png')).sort();
  const shots = await optimised(screenshots.map((n) => join(o.screenshots, n)), o.cache);
  for (const n of screenshots) writeFileSync(join(o.out, n), shots.get(join(o.screenshots, n)));
  for (const n of JSON.parse(manifest).screenshots || [])
    if (!screenshots.includes(n.src)) fail(`the manifest shows ${n.src}, which --screenshots has not`);
  writeFileSync(join(o.out, 'manifest.webmanifest'), manifest);

  const loader = readFileSync(join(here, 'loader.js'), 'utf8');
  const page = readFileSync(join(here, 'index.html'), 'utf8');
  const worker = readFileSync(join(here, 'sw.js'), 'utf8');
  // The version: everything the page is made of.
  const version = hashOf([...outputs, loader, page, worker, manifest, ...icons.map((n) =>
    hashOf(readFileSync(join(o.icons, n))))].join('\n')).slice(0, 12);
  const site = {version, program, items, pictures};
  const inline = (text) => text.replace(/<\/script/gi, '<\\/script');
  const html = page.replace('<script src="loader.js"></script>', () => `<script>${inline(loader)}</script>`)
                   .replace('<script id="site" type="application/json"></script>',
                            () => `<script id="site" type="application/json">${inline(JSON.stringify(site))}</script>`);
  if (html === page) fail('index.html has no loader or site index to fill in');
  writeFileSync(join(o.out, 'index.html'), html);
  // Kept offline: the page, its manifest and icons, every hashed file but the program, and the
  // program's code in the form the browser fetches.
  const program_ = [...programFiles.gzip, ...programFiles.plain];
  const kept = ['./', 'manifest.webmanifest', ...icons, ...outputs.filter((n) => !program_.includes(n))];
  const sw = worker.replace("const VERSION = 'unbuilt';", () => `const VERSION = '${version}';`)
                   .replace('const FILES = [];', () => `const FILES = ${JSON.stringify(kept)};`)
                   .replace('const PROGRAM = {gzip: [], plain: []};',
                            () => `const PROGRAM = ${JSON.stringify(programFiles)};`);
  if (!sw.includes(version) || !sw.includes('icon-192.png') || !sw.includes(program.wasm.url))
    fail('sw.js has no VERSION, FILES or PROGRAM to fill in');
  writeFileSync(join(o.out, 'sw.js'), sw);

  const total = [...kept.filter((n) => n !== './' && !programFiles.plain.includes(n)), ...programFiles.gzip,
                 'index.html', 'sw.js']
                    .reduce((sum, n) => sum + readFileSync(join(o.out, n)).length, 0);
  const first = program.js.gzip.bytes + program.wasm.gzip.bytes + items[0].bytes + html.length;
  console.error(`site ${version} in ${o.out}: ${(total / 1e6).toFixed(2)} MB kept offline, ` +
                `${(first / 1e6).toFixed(2)} MB before the title (${items.length} downloads)`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url))
  await build(options(process.argv.slice(2)));
