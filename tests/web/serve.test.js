// serve.test.js - web/serve.js, the page's server (scripts/serve-web and
// the browser tests): it serves the page's files from its folder and
// nothing else, gzipped where the browser accepts it, and a malformed
// request gets an error answer without ending the server. Needs no build
// and no browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('../../web/serve.js');

let dir;
let server;

// The request exactly as written: no client-side clean-up of the path.
// body is what came, undone of any gzip.
function get(target, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port: server.address().port, path: target, headers}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        const encoding = res.headers['content-encoding'] || 'identity';
        resolve({status: res.statusCode, type: res.headers['content-type'], encoding,
                 vary: res.headers['vary'], length: Number(res.headers['content-length']),
                 sent: raw.length, body: (encoding === 'gzip' ? zlib.gunzipSync(raw) : raw).toString()});
      });
    });
    req.on('error', reject);
    req.end();
  });
}

test.before(async () => {
  // page/ is served; a script and a text file beside it are not.
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-serve-'));
  fs.mkdirSync(path.join(dir, 'page', 'sub'), {recursive: true});
  fs.writeFileSync(path.join(dir, 'page', 'index.html'), '<p>the page</p>');
  fs.writeFileSync(path.join(dir, 'page', 'kovrin.js'), 'var game;');
  fs.writeFileSync(path.join(dir, 'page', 'notes.txt'), 'not a page file');
  fs.writeFileSync(path.join(dir, 'page', 'icon.png'), 'a picture, compressed already');
  fs.writeFileSync(path.join(dir, 'secret.js'), 'var secret;');
  server = await serve(path.join(dir, 'page'));
});

test.after(() => {
  if (server) server.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

test('serves the page and its files with their types', async () => {
  for (const [target, type, body] of [
    ['/', 'text/html; charset=utf-8', '<p>the page</p>'],
    ['/index.html', 'text/html; charset=utf-8', '<p>the page</p>'],
    ['/kovrin.js', 'text/javascript', 'var game;'],
    ['/kovrin.js?v=2', 'text/javascript', 'var game;'],
  ]) {
    const res = await get(target);
    assert.deepStrictEqual([res.status, res.type, res.body], [200, type, body], target);
  }
});

test('answers malformed, outside and unknown requests with an error and keeps serving', async () => {
  for (const [target, status] of /** @type {Array<[string, number]>} */ ([
    ['/%', 400],                       // a broken escape
    ['/%zz.js', 400],
    ['/kovrin%E0%A4%A.js', 400],       // a cut UTF-8 sequence
    ['/a%00.js', 404],                 // a NUL byte in the name
    ['/kovrin.js%00.html', 404],
    ['/../secret.js', 404],            // out of the folder
    ['/%2e%2e/secret.js', 404],
    ['/..%2fsecret.js', 404],
    ['/sub/..%2f..%2fsecret.js', 404],
    ['/%2e%2e%2fsecret.js', 404],
    ['/..%5csecret.js', 404],          // a backslash is no separator here
    ['/%5c..%5csecret.js', 404],
    ['/notes.txt', 404],               // not a kind of file the page has
    ['/missing.js', 404],
    ['/sub/', 404],                    // a folder without index.html
  ])) {
    const res = await get(target);
    assert.strictEqual(res.status, status, target);
    assert.notStrictEqual(res.body, 'var secret;', target);
    const after = await get('/kovrin.js');
    assert.deepStrictEqual([after.status, after.body], [200, 'var game;'], `serving after ${target}`);
  }
});

test('gzips the page\'s files for a browser that accepts it, and only then', async () => {
  for (const [accept, encoding] of [
    [undefined, 'identity'],
    ['gzip', 'gzip'],
    ['gzip, deflate, br, zstd', 'gzip'],
    ['GZip', 'gzip'],
    ['x-gzip', 'gzip'],
    ['gzip;q=0.5', 'gzip'],
    ['*', 'gzip'],
    ['br', 'identity'],
    ['identity', 'identity'],
    ['', 'identity'],
    ['gzip;q=0', 'identity'],           // refused by weight
    ['gzip; q=0.0, deflate', 'identity'],
    ['*;q=0', 'identity'],
    ['gzip;q=0, *', 'identity'],        // named refusal beats the wildcard
  ]) {
    const res = await get('/kovrin.js', accept === undefined ? {} : {'Accept-Encoding': accept});
    assert.deepStrictEqual([res.status, res.encoding, res.body, res.vary, res.length],
                           [200, encoding, 'var game;', 'Accept-Encoding', res.sent], String(accept));
  }
  // A picture is sent as it is.
  const png = await get('/icon.png', {'Accept-Encoding': 'gzip'});
  assert.deepStrictEqual([png.status, png.encoding, png.body], [200, 'identity', 'a picture, compressed already']);
});

test('a file changed since it was sent gzipped is sent as it is now', async () => {
  const file = path.join(dir, 'page', 'changing.js');
  for (const text of ['var first;', 'var the_second_one;']) {
    fs.writeFileSync(file, text);
    const res = await get('/changing.js', {'Accept-Encoding': 'gzip'});
    assert.deepStrictEqual([res.status, res.encoding, res.body], [200, 'gzip', text]);
  }
});
