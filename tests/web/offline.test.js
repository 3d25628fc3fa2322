// offline.test.js - the page kept for offline play by its service worker
// (web/sw.js.in, made per build by cmake/web-offline.cmake): after one visit
// it loads and plays with the network off; a new build replaces the kept
// files as a whole, and the visit after the one that found it runs the new
// build's files only (worker.test.js: hosts as players meet them).
// Chromium finds the page installable (its manifest and icons).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');
const {
  NAMES, workerOf, offlineReady, PAGE_DIR, CHROMIUM, readScript, startBrowser, prepare, openGame, waitForStart,
  assertSameFrame, clickAndPlay, waitForEnd, workerState, copyBuild, until,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

// The files the page's worker keeps, and the name of its cache (the page
// served from the server's top folder).
function worker(dir) {
  const {build, files} = workerOf(dir);
  return {cache: NAMES.cache(build, '/'), files};
}

// The page's kept files: the cache names, and a SHA-256 of each file of
// the one cache.
const cached = (page, files) => page.evaluate(async (names) => {
  const keys = (await caches.keys()).filter((k) => k.startsWith('kovrin'));
  const cache = await caches.open(keys[0]);
  const sums = {};
  for (const name of names) {
    const response = await cache.match(name);
    const digest = response ? await crypto.subtle.digest('SHA-256', await response.arrayBuffer()) : null;
    sums[name] = digest && Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }
  return {keys, sums};
}, files);

const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

// Waits for the start and plays the first frames of browser.script: the
// logo and the title as the desktop program shows them.
async function playsTheStart(page) {
  await waitForStart(page);
  const steps = readScript('browser').filter((s) => s.polls <= 60);
  const shots = await clickAndPlay(page, [...steps, {polls: 70, down: 'Escape'}]);
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  await waitForEnd(page);
}

test('Chromium finds the page installable', async () => {
  // A profile of its own: Chromium installs nothing from a private window,
  // which a test context is.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-profile-'));
  const context = await chromium.launchPersistentContext(profile, {executablePath: CHROMIUM, args: ['--no-sandbox']});
  try {
    const page = await context.newPage();
    await page.goto(env.base);
    await offlineReady(page);
    const cdp = await context.newCDPSession(page);
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors, []);
    const {errors} = await cdp.send('Page.getAppManifest');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test('after one visit the page loads and plays offline', async () => {
  const context = await env.browser.newContext();
  const page = await openGame(context, env.base);
  await offlineReady(page);
  const {cache, files} = worker(PAGE_DIR);
  const {keys, sums} = await cached(page, files);
  assert.deepStrictEqual(keys, [cache]);
  for (const file of files) assert.strictEqual(sums[file], sha256(path.join(PAGE_DIR, file)), `${file} kept`);

  await context.setOffline(true);
  await page.reload();
  await playsTheStart(page);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('a new build replaces the kept files whole; the visit after the one that found it runs it alone', async () => {
  // A copy of the build, served apart.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-offline-'));
  copyBuild(dir);
  const server = await serve(dir);
  const base = `http://127.0.0.1:${server.address().port}/`;
  try {
    const context = await env.browser.newContext();
    let page = await openGame(context, base);
    await offlineReady(page);
    const old = worker(dir);
    await page.close();

    // The new build, one file changed, uploaded over it as the build makes it.
    copyBuild(dir, 'second');
    const fresh = worker(dir);
    assert.notStrictEqual(fresh.cache, old.cache);

    // The visit that finds the new build keeps running the one it started
    // with; the new one is kept meanwhile, and runs from the next visit on.
    page = await openGame(context, base);
    assert.strictEqual((await workerState(page, true)).waiting, true, 'the new build is not kept, waiting for the next visit');
    assert.strictEqual(await page.evaluate(() => window.kovrinBuildMark), undefined, 'the visit changed builds');
    await page.close();
    page = await prepare(await context.newPage());
    await page.goto(base);
    // (The page's script comes through its loader, after the page: polled
    // in real time, the page's own timers being on the test's clock.)
    await until(page, (p) => p.evaluate(() => window.kovrinBuildMark === 'second'), 'the new build never ran');
    await offlineReady(page);
    const {keys, sums} = await cached(page, fresh.files);
    assert.deepStrictEqual(keys, [fresh.cache], 'the old build is still kept');
    for (const file of fresh.files) assert.strictEqual(sums[file], sha256(path.join(dir, file)), `${file} kept`);
    await playsTheStart(page);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
