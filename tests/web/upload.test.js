// upload.test.js - a new build uploaded over the live folder file by file
// (as cp, rsync and FTP do: each file rewritten in place, a while apart)
// while visitors arrive, in Chromium and Firefox: every visitor plays one
// whole build, its own program with its own pictures and every sound, or
// waits until it can; none is stopped.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {DRIVERS, waitForMessage, sleep, standInHost, copyBuild, changeSound, packageOf, workerOf} = require('./helpers.js');

let root;
test.before(() => { root = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin upload-')); });
test.after(() => { if (root) fs.rmSync(root, {recursive: true, force: true}); });

// Another build whose hit has other bytes (a new name with them).
const changeHit = (stage) => changeSound(stage, '/sound/se/hit1.wav');

// Copies the page's files from `from` over `to` one after the other, in
// name order, each written in two halves a moment apart.
async function upload(from, to, pauseMs) {
  for (const name of fs.readdirSync(from).sort()) {
    const source = path.join(from, name);
    if (!fs.statSync(source).isFile()) continue;
    const bytes = fs.readFileSync(source);
    const half = bytes.length >> 1;
    fs.writeFileSync(path.join(to, name), bytes.subarray(0, half));
    await sleep(pauseMs / 2);
    fs.appendFileSync(path.join(to, name), bytes.subarray(half));
    await sleep(pauseMs / 2);
  }
}

// One visitor: opens the page, waits (its fetches asked again on its own
// clock) until it offers to play, then until every early sound is in.
// Resolves to the build it runs (its mark, its page's build name).
// (Each visitor a browser of its own: a context with storage of its own.)
async function fresh(name, browser, url) {
  if (name === 'chromium') return DRIVERS.chromium.open(browser, url);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'virtual-clock.js'), 'utf8'));
  page.done = () => context.close();
  await page.goto(url);
  return page;
}

async function visitor(name, browser, base) {
  const page = await fresh(name, browser, base);
  try {
    await waitForMessage(page, (m) => {
      if (m.startsWith('The game stopped')) throw new Error(`a visitor was stopped: ${m}`);
      return m === 'Click to play' || m === 'Tap to play';
    }, 'offered to start', {step: 100, tries: 1500});
    for (let i = 0; ; i++) {
      const left = await page.evaluate(() => Module.kovrinLate.missing());
      const coming = await page.evaluate(() => ['/sound/se/hit1.wav', '/sound/se/kan.wav', '/sound/bgm/02.ogg']
        .filter((p) => Module.kovrinLate.state(p) !== 'in'));
      assert.deepStrictEqual(left, [], 'a sound is missing');
      if (!coming.length) break;
      assert.ok(i < 600, `sounds never came: ${coming.join(' ')}`);
      await page.evaluate(() => window.__clock.advance(100));
      await sleep(20);
    }
    const build = await page.evaluate(() => ({
      mark: window.kovrinBuildMark,
      page: /** @type {HTMLMetaElement} */ (document.querySelector('meta[name="kovrin-build"]')).content}));
    assert.deepStrictEqual(page.errors, []);
    return build;
  } finally {
    await page.done();
  }
}

for (const name of ['chromium', 'firefox']) {
  test(`${name}: an upload copied file by file while visitors arrive: each plays one whole build with sound, or waits`, async (t) => {
    const live = copyBuild(path.join(root, `${name} live`), 'first');
    const next = copyBuild(path.join(root, `${name} next`), 'second', changeHit);
    const builds = {first: workerOf(live).build, second: workerOf(next).build};
    assert.ok(packageOf(next).late.some((f) => f.path === '/sound/se/hit1.wav'));
    const host = await standInHost(live);
    const browser = await DRIVERS[name].launch();
    try {
      const uploading = upload(next, live, 300);
      const visits = [];
      for (let i = 0; i < 8; i++) {
        visits.push(visitor(name, browser, host.base));
        await sleep(1200);
      }
      await uploading;
      visits.push(visitor(name, browser, host.base));
      const seen = await Promise.all(visits);
      t.diagnostic(`the visitors ran: ${seen.map((b) => b.mark).join(' ')}; the host was asked ${host.requests.length} times`);
      for (const build of seen) {
        assert.ok(build.mark in builds && builds[build.mark] === build.page,
                  `a visitor ran the program of ${build.mark} with the page of ${build.page}`);
      }
      assert.strictEqual(seen.at(-1).mark, 'second', 'the visitor after the upload did not get it');
    } finally {
      await browser.close();
      host.close();
    }
  });
}
