// tools/web/serve.mjs's caching on a small site of its own: a file named with
// its own version is cached for good, everything else only on condition
// (ETag, Last-Modified), a browser asking again with either is answered 304,
// and a changed file is never answered as the old one. Also what it will not
// serve.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, before, test} from 'node:test';

import {startServer} from '../../harness/chromium.mjs';

const FOR_GOOD = /\bimmutable\b/;
const ON_CONDITION = 'no-cache';

let site;
let server;
before(async () => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'vornak-serve-test-'));
  fs.writeFileSync(path.join(site, 'index.html'), '<!DOCTYPE html><title>page</title>\n');
  writeScript('console.log("first");\n');
  server = await startServer(site);
});
after(async () => {
  await server?.stop();
  fs.rmSync(site, {recursive: true, force: true});
});

function writeScript(text) {
  fs.writeFileSync(path.join(site, 'show.js'), text);
  fs.writeFileSync(path.join(site, 'show.js.gz'), zlib.gzipSync(text));
}

const versionOf = (text) => crypto.createHash('sha256').update(text).digest('hex').slice(0, 12);

// A GET of `address` with `headers`: the status, the headers and the body's bytes.
function get(address, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(address, server.url), {headers}, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(parts)}));
    }).on('error', reject);
  });
}

test('a file named with its own version is cached for good; the page and any other address only on condition',
     {timeout: 30000}, async () => {
  const version = versionOf('console.log("first");\n');
  const cases = [
    {address: '/', caching: ON_CONDITION},
    {address: '/index.html', caching: ON_CONDITION},
    {address: `/show.js?v=${version}`, caching: FOR_GOOD},
    {address: '/show.js', caching: ON_CONDITION},
    {address: '/show.js?v=000000000000', caching: ON_CONDITION},
    {address: `/show.js?v=${version.slice(0, 8)}`, caching: ON_CONDITION},
  ];
  for (const c of cases) {
    const response = await get(c.address);
    assert.equal(response.status, 200, c.address);
    if (c.caching === FOR_GOOD) assert.match(response.headers['cache-control'], FOR_GOOD, c.address);
    else assert.equal(response.headers['cache-control'], ON_CONDITION, c.address);
    assert.match(response.headers.etag || '', /^"[0-9a-f]+(-gzip)?"$/, c.address);
    assert.ok(Number.isFinite(Date.parse(response.headers['last-modified'])), c.address);
  }
});

test('asked again with its ETag or its Last-Modified, a file is answered 304 without a body; with another tag, ' +
     'an older date or the other encoding, 200', {timeout: 30000}, async () => {
  const plain = await get('/show.js');
  const gzipped = await get('/show.js', {'accept-encoding': 'gzip'});
  assert.equal(gzipped.headers['content-encoding'], 'gzip');
  assert.equal(zlib.gunzipSync(gzipped.body).toString(), plain.body.toString());
  assert.notEqual(gzipped.headers.etag, plain.headers.etag, 'the gzip copy has the tag of other bytes');
  const earlier = new Date(Date.parse(plain.headers['last-modified']) - 1000).toUTCString();
  const cases = [
    {headers: {'if-none-match': plain.headers.etag}, status: 304},
    {headers: {'if-none-match': `W/${plain.headers.etag}`}, status: 304},
    {headers: {'if-none-match': `"other", ${plain.headers.etag}`}, status: 304},
    {headers: {'if-none-match': gzipped.headers.etag, 'accept-encoding': 'gzip'}, status: 304},
    {headers: {'if-none-match': plain.headers.etag, 'accept-encoding': 'gzip'}, status: 200},
    {headers: {'if-none-match': '"other"'}, status: 200},
    // If-None-Match decides where it is given.
    {headers: {'if-none-match': '"other"', 'if-modified-since': plain.headers['last-modified']}, status: 200},
    {headers: {'if-modified-since': plain.headers['last-modified']}, status: 304},
    {headers: {'if-modified-since': earlier}, status: 200},
  ];
  for (const c of cases) {
    const response = await get('/show.js', c.headers);
    assert.equal(response.status, c.status, JSON.stringify(c.headers));
    if (c.status === 304) {
      assert.equal(response.body.length, 0);
      assert.equal(response.headers.etag, c.headers['accept-encoding'] ? gzipped.headers.etag : plain.headers.etag);
    }
  }
});

test('a changed file gets a new tag, its old tag and old version no longer hold', {timeout: 30000}, async () => {
  const oldVersion = versionOf('console.log("first");\n');
  const before = await get('/show.js');
  writeScript('console.log("second");\n');
  const stale = await get('/show.js', {'if-none-match': before.headers.etag});
  assert.equal(stale.status, 200);
  assert.equal(stale.body.toString(), 'console.log("second");\n');
  assert.notEqual(stale.headers.etag, before.headers.etag);
  assert.equal((await get(`/show.js?v=${oldVersion}`)).headers['cache-control'], ON_CONDITION);
  assert.match((await get(`/show.js?v=${versionOf('console.log("second");\n')}`)).headers['cache-control'], FOR_GOOD);
});

test('nothing outside the top of the site, no hidden file and no unknown kind of file is served', {timeout: 30000},
     async () => {
  fs.writeFileSync(path.join(site, 'notes.txt'), 'not for the page\n');
  fs.writeFileSync(path.join(site, '.hidden.js'), 'hidden\n');
  for (const address of ['/notes.txt', '/.hidden.js', '/..%2Fetc%2Fpasswd.js', '/missing.js', '/sub%2Findex.html']) {
    assert.equal((await get(address)).status, 404, address);
  }
});
