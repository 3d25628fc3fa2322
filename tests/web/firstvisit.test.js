// firstvisit.test.js - what a first visit costs: the page loads, its worker
// keeps every file for offline play (web/sw.js.in), and the server has sent
// each file once, not once for the page and again for the worker.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, CHROMIUM, prepare, waitForStart, workerOf, offlineReady} = require('./helpers.js');

test('a first visit fetches each file once', async () => {
  const server = await serve(PAGE_DIR);
  // Every byte the server writes, headers and all.
  const sockets = new Set();
  server.on('connection', (socket) => sockets.add(socket));
  const sent = () => [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0);
  const requested = [];
  server.on('request', (req) => requested.push(req.url));
  const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  try {
    const context = await browser.newContext();
    const page = await prepare(await context.newPage());
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await waitForStart(page);
    await offlineReady(page);
    const {files} = workerOf(PAGE_DIR);
    const kept = await page.evaluate(async (names) => {
      const cache = await caches.open((await caches.keys())[0]);
      return Promise.all(names.map(async (n) => !!(await cache.match(n))));
    }, files);
    assert.deepStrictEqual(kept, files.map(() => true), 'the worker did not keep every file');

    const size = files.reduce((sum, f) => sum + fs.statSync(path.join(PAGE_DIR, f)).size, 0)
      + fs.statSync(path.join(PAGE_DIR, 'sw.js')).size;
    const bytes = sent();
    console.log(`first visit: ${bytes} bytes sent for a page of ${size} bytes; requests: ${requested.join(' ')}`);
    // Headers and the worker's own script: a few kilobytes over the files.
    assert.ok(bytes < size + 16384, `the server sent ${bytes} bytes for a page of ${size}`);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
});
