// Serves a build folder on 127.0.0.1 (gzip when asked), opens the probe page in
// the system's headless Chromium through puppeteer-core and prints the figures
// as JSON; with --at T also writes the canvas as raw RGBA to OUT.rgba.
//   node probe.js DIR [--at T OUT | --audio [--no-autoplay]]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const CHROMIUM = '/usr/bin/chromium';
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Every file compressed once, before the page starts, as the build's
// precompressed copies would be.
function gzipped(dir) {
  const copies = {};
  for (const name of fs.readdirSync(dir)) {
    const file = path.join(dir, name);
    if (fs.statSync(file).isFile()) copies[file] = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
  }
  return copies;
}

function serve(dir) {
  const sent = { raw: 0, wire: 0 };
  const copies = gzipped(dir);
  const server = http.createServer((request, response) => {
    const name = path.join(dir, path.normalize(decodeURIComponent(request.url.split('?')[0])));
    if (!name.startsWith(dir) || !fs.existsSync(name) || fs.statSync(name).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    let body = fs.readFileSync(name);
    const headers = { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    sent.raw += body.length;
    if (copies[name] && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = copies[name];
      headers['Content-Encoding'] = 'gzip';
    }
    sent.wire += body.length;
    response.writeHead(200, headers).end(body);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({ server, sent })));
}

async function main() {
  const dir = path.resolve(process.argv[2]);
  const atIndex = process.argv.indexOf('--at');
  const { server, sent } = await serve(dir);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vornak-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync',
           ...(process.argv.includes('--no-autoplay') ? [] : ['--autoplay-policy=no-user-gesture-required'])],
  });
  const figures = { chromium: await browser.version(), chromiumPid: browser.process().pid };
  try {
    const page = await browser.newPage();
    page.on('console', message => process.stderr.write(`page: ${message.text()}\n`));
    const query = atIndex > 0 ? `?at=${process.argv[atIndex + 1]}` : process.argv.includes('--audio') ? '?audio' : '';
    const navigationStart = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/probe.html${query}`);
    await page.waitForFunction('window.probe && window.probe.done', { timeout: 600000, polling: 200 });
    figures.probe = await page.evaluate(() => window.probe);
    figures.wallMs = Date.now() - navigationStart;
    figures.transfer = { ...sent };
    if (atIndex > 0) {
      const rgba = await page.evaluate(() => {
        const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 800, 600).data;
        let text = '';
        for (let i = 0; i < data.length; i += 32768) text += String.fromCharCode.apply(null, data.subarray(i, i + 32768));
        return btoa(text);
      });
      fs.writeFileSync(process.argv[atIndex + 2], Buffer.from(rgba, 'base64'));
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(JSON.stringify(figures, null, 1));
}

main().catch(error => { console.error(error); process.exit(1); });
