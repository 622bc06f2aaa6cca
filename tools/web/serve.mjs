#!/usr/bin/env node
// Serves the page that `make web` writes, on 127.0.0.1 only:
//   node tools/web/serve.mjs [SITE] [--port N]     (SITE: build-web; N: 8080, 0 for any free port)
// Prints the page's address on its first line. Only the files at the top of
// SITE are served; a file's gzip copy (FILE.gz) goes with
// Content-Encoding: gzip to browsers that accept it.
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

function fileOf(site, url) {
  const name = decodeURIComponent(new URL(url, 'http://' + HOST).pathname.slice(1)) || 'index.html';
  if (name.includes('/') || name.startsWith('.') || !TYPES[path.extname(name)]) return null;
  return path.join(site, name);
}

function handler(site) {
  return (request, response) => {
    const file = request.method === 'GET' || request.method === 'HEAD' ? fileOf(site, request.url) : null;
    const gzipped = file && acceptsGzip(request) && fs.existsSync(file + '.gz');
    const sent = gzipped ? file + '.gz' : file;
    let stat = null;
    try {
      stat = sent && fs.statSync(sent);
    } catch (e) {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
      response.end('Not found\n');
      return;
    }
    const headers = {
      'Content-Type': TYPES[path.extname(file)],
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    if (gzipped) headers['Content-Encoding'] = 'gzip';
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
