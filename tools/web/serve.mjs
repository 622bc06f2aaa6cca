#!/usr/bin/env node
// Serves the page that `make web` writes, on 127.0.0.1 only:
//   node tools/web/serve.mjs [SITE] [--port N]     (SITE: build-web; N: 8080, 0 for any free port)
// Prints the page's address on its first line. Only the files at the top of
// SITE are served; a file's gzip copy (FILE.gz) goes with
// Content-Encoding: gzip to browsers that accept it.
//
// Caching: the page names each file it loads with its version, the start of
// the SHA-256 of its bytes (FILE?v=VERSION, programs/web/write_page.cmake).
// An address whose version is the file's own never changes its bytes, so it
// is cached for good; anything else (the page itself, a stale or missing
// version) is cached only on condition, through its ETag and Last-Modified,
// and a browser that asks again is answered 304 Not Modified.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const DEFAULT_PORT = 8080;
const HOST = '127.0.0.1';
const VERSION_HEX_DIGITS = 12;   // as write_page.cmake writes them
const TAG_HEX_DIGITS = 32;
const FOR_GOOD = 'public, max-age=31536000, immutable';   // a year, the longest HTTP/1.1 advises
const ON_CONDITION = 'no-cache';

function options(argv) {
  let site = 'build-web';
  let port = DEFAULT_PORT;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') port = Number(argv[++i]);
    else site = argv[i];
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error('--port takes a port number');
  return {site: path.resolve(site), port};
}

// Accept-Encoding names gzip with a weight above 0.
function acceptsGzip(request) {
  return (request.headers['accept-encoding'] || '').split(',').some((entry) => {
    const [name, ...parameters] = entry.split(';').map((part) => part.trim());
    const weight = parameters.find((p) => p.startsWith('q='));
    return name === 'gzip' && (weight === undefined || Number(weight.slice(2)) > 0);
  });
}

function addressOf(url) {
  return new URL(url, 'http://' + HOST);
}

function fileOf(site, address) {
  const name = decodeURIComponent(address.pathname.slice(1)) || 'index.html';
  if (name.includes('/') || name.startsWith('.') || !TYPES[path.extname(name)]) return null;
  return path.join(site, name);
}

function statOf(file) {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch (e) {
    return null;
  }
}

// The SHA-256 of a file's bytes in hex, read again only when the file changes.
const hashes = new Map();
function hashOf(file, stat) {
  const known = hashes.get(file);
  if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) return known.hex;
  const hex = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
  hashes.set(file, {mtimeMs: stat.mtimeMs, size: stat.size, hex});
  return hex;
}

// If-None-Match names this entity tag (weakly compared, as for GET), or
// If-Modified-Since, asked without it, is not before the file's time.
function notModified(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) {
    return match.trim() === '*' || match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
  }
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return Number.isFinite(since) && Math.floor(modified.getTime() / 1000) * 1000 <= since;
}

function handler(site) {
  return (request, response) => {
    const address = addressOf(request.url);
    const file = request.method === 'GET' || request.method === 'HEAD' ? fileOf(site, address) : null;
    const stat = file && statOf(file);
    if (!stat) {
      response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
      response.end('Not found\n');
      return;
    }
    const gzipStat = acceptsGzip(request) ? statOf(file + '.gz') : null;
    const sent = gzipStat ? file + '.gz' : file;
    const sentStat = gzipStat || stat;
    const hash = hashOf(file, stat);
    const version = address.searchParams.get('v');
    // The tag names the bytes sent: the gzip copy's differ from the file's.
    const etag = `"${hash.slice(0, TAG_HEX_DIGITS)}${gzipStat ? '-gzip' : ''}"`;
    const modified = new Date(Math.max(stat.mtimeMs, sentStat.mtimeMs));
    const headers = {
      'Cache-Control': version !== null && version === hash.slice(0, VERSION_HEX_DIGITS) ? FOR_GOOD : ON_CONDITION,
      'ETag': etag,
      'Last-Modified': modified.toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    if (notModified(request, etag, modified)) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    headers['Content-Type'] = TYPES[path.extname(file)];
    headers['Content-Length'] = sentStat.size;
    if (gzipStat) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(sent).pipe(response);
  };
}

const {site, port} = options(process.argv.slice(2));
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`serve.mjs: no page in ${site}: run make web first`);
  process.exit(1);
}
const server = http.createServer(handler(site));
server.listen(port, HOST, () => {
  console.log(`http://${HOST}:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
