// portal.test.js - the page as game portals and shared hosts serve it: in
// a folder of its own on an origin shared with other programs, inside a
// frame of another site's page. Two builds of the game in two folders of
// one origin keep their own records and offline copies, and both run at
// once. Keys reach the game after a click into
// the frame; the full-screen button works where the frame allows it and
// hides where it does not; storage the frame is refused is said for what
// it is (the frame of another site, not a private window); another program of the origin that keeps files under
// the names earlier pages used ("/save"), and holds their lock, neither
// reaches the game nor is reached by it. In Chromium and Firefox; taps in
// a frame in Chromium's touch emulation.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {serve} = require('../../web/serve.js');
const {
  PAGE_DIR, DRIVERS, NAMES, readScript, assertSameFrame, play, keyboardInput, waitForStart, waitForEnd, readFile,
  storedFile, storeRecords, prepare, notice, offlineReady, copyBuild,
} = require('./helpers.js');

// The shared origin (127.0.0.1): the game in /kovrin/, a stand-in for
// another program in /other/. The portal: another site (localhost), whose
// page frames `?game=PATH` with `&allow=...`.
let dir;
let shared;
let portal;
let sharedBase;
let portalBase;
test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-portal-'));
  fs.symlinkSync(path.resolve(PAGE_DIR), path.join(dir, 'kovrin'));
  // Another build in another folder: one file changed, its worker made as
  // the build makes it.
  const second = path.join(dir, 'second');
  fs.mkdirSync(second);
  copyBuild(second, 'second');
  fs.mkdirSync(path.join(dir, 'other'));
  fs.writeFileSync(path.join(dir, 'other', 'index.html'), '<!doctype html><title>another program</title>');
  shared = await serve(dir);
  sharedBase = `http://127.0.0.1:${shared.address().port}`;
  portal = http.createServer((req, res) => {
    const q = new URL(req.url, 'http://localhost').searchParams;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(`<!doctype html><title>portal</title><body style="margin:0">
<iframe src="${sharedBase}${q.get('game')}" allow="${q.get('allow') || ''}"
 style="border:0; width:100vw; height:100vh; display:block"></iframe>`);
  });
  await new Promise((resolve) => portal.listen(0, '127.0.0.1', resolve));
  portalBase = `http://localhost:${/** @type {import('node:net').AddressInfo} */ (portal.address()).port}/`;
});
test.after(() => {
  if (shared) shared.close();
  if (portal) portal.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

const framed = (game, allow = '') => `${portalBase}?game=${encodeURIComponent(game)}&allow=${allow}`;

// The frame whose address is under `folder`: an object that finds it again
// for every call, as a browser may replace a frame of another site while
// it loads (another process).
function frameOf(page, folder) {
  const find = async () => {
    for (let i = 0; i < 400; i++) {
      const frame = page.frames().find((f) => f.url().startsWith(sharedBase + folder) &&
                                              !(f.isDetached ? f.isDetached() : f.detached));
      if (frame) return frame;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    throw new Error(`no frame of ${folder}`);
  };
  const call = (method) => async (...args) => {
    for (let i = 0; ; i++) {
      try {
        return await (await find())[method](...args);
      } catch (e) {
        if (i > 40 || !/detached/i.test(e.message)) throw e;
      }
    }
  };
  return {
    evaluate: call('evaluate'), click: call('click'), waitForFunction: call('waitForFunction'),
    url: () => `${sharedBase}${folder}`,
    async box(selector) {
      return (await find()).locator(selector).boundingBox();
    },
  };
}

const OTHER = Buffer.from('OTHER APP SAVE');
const START = readScript('browser').filter((s) => s.polls <= 60);

for (const [browserName, driver] of Object.entries(DRIVERS)) {
  for (const c of [
    {name: 'a frame that allows full screen, beside another program of its origin', allow: 'fullscreen', blocked: false},
    {name: 'a frame without full screen, its storage blocked', allow: '', blocked: true},
  ]) {
    test(`${browserName}: the game in ${c.name}`, async () => {
      const browser = await driver.launch({thirdPartyStorage: !c.blocked});
      try {
        // The other program, framed by the portal in another tab, open all
        // along: its settings under "/save", and the lock earlier pages
        // took, held.
        const page = await driver.open(browser, 'about:blank');
        const otherTab = await driver.another(page, framed('/other/index.html'));
        const other = frameOf(otherTab, '/other/');
        if (!c.blocked) {
          await storeRecords(other, NAMES.oldDb('/save'), [
            {key: '/save/config', value: {timestamp: 1e12, mode: 0o100666, contents: Array.from(OTHER)}}]);
          await other.evaluate(() => { navigator.locks.request('kovrin-game', () => new Promise(() => {})); });
        }

        await page.bringToFront();
        await page.goto(framed('/kovrin/', c.allow));
        const frame = frameOf(page, '/kovrin/');
        await waitForStart(frame);
        assert.strictEqual(await readFile(frame, '/save/config'), null, 'the other program\'s file was read');
        assert.strictEqual(await frame.evaluate(() => !document.getElementById('fullscreen').hidden), c.allow === 'fullscreen');
        if (c.blocked) {
          // The cause named: the portal's frame, not a private window.
          const said = await notice(frame);
          assert.match(said, /keeps no storage for this game inside another site's page/, `the notice: "${said}"`);
          assert.doesNotMatch(said, /private window/);
        }

        // A click into the frame, then the keys of the page reach the game.
        await frame.click('#overlay');
        const shots = await play(frame, [...START, {polls: 79, down: 'Escape'}], keyboardInput(page));
        assertSameFrame(shots.logo, 'logo');
        assertSameFrame(shots.title, 'title');
        await waitForEnd(frame);
        if (!c.blocked) {
          // Kept under the game's own names; the other program's file as it was.
          assert.deepStrictEqual(Buffer.from(await storedFile(other, '/save/config', NAMES.oldDb('/save'))), OTHER,
                                 'the game wrote over the other program\'s file');
          assert.strictEqual((await storedFile(other, '/save/config', NAMES.db('/save', '/kovrin/'))).length, 4096);
        }

        if (c.allow === 'fullscreen') {
          await frame.click('#fullscreen');
          await frame.waitForFunction(() => document.fullscreenElement === document.documentElement);
        }
        assert.deepStrictEqual(page.errors, []);
        await page.done();
      } finally {
        await browser.close();
      }
    });
  }
}

test('chromium: taps on a phone reach the game in a frame', async () => {
  const browser = await DRIVERS.chromium.launch();
  try {
    const context = await browser.newContext({
      viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    const page = await prepare(await context.newPage());
    await page.goto(framed('/kovrin/', 'fullscreen'));
    const frame = frameOf(page, '/kovrin/');
    await waitForStart(frame);
    assert.strictEqual(await frame.evaluate(() => document.getElementById('message').textContent), 'Tap to play');
    const tapOn = async (selector) => {
      const box = await frame.box(selector);
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tapOn('#overlay');
    const steps = readScript('touch').filter((s) => s.polls <= 60);
    const shots = await play(frame, steps, async (step) => { if (step.down) await tapOn('#tap'); });
    assertSameFrame(shots.logo, 'logo', 'touch');
    assertSameFrame(shots.title, 'title', 'touch');
    // The on-screen quit button ends the game.
    await tapOn('[data-key="quit"]');
    await waitForEnd(frame);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  } finally {
    await browser.close();
  }
});

test('chromium: two builds in two folders of one origin run at once and keep their own', async () => {
  const browser = await DRIVERS.chromium.launch();
  try {
    const context = await browser.newContext();
    // Caches under the name earlier workers used: one of the game's first
    // folder, one of the other program's.
    const stand = await context.newPage();
    await stand.goto(`${sharedBase}/other/index.html`);
    await stand.evaluate(async () => {
      await (await caches.open('kovrin-00000000000000aa')).put('/kovrin/index.html', new Response('an old page'));
      await (await caches.open('kovrin-00000000000000bb')).put('/other/index.html', new Response('not the game'));
    });
    await stand.close();
    const open = async (folder) => {
      const page = await prepare(await context.newPage());
      await page.goto(`${sharedBase}${folder}`);
      await waitForStart(page);
      await offlineReady(page);
      return page;
    };
    // Both open at once: neither waits for the other's lock.
    const first = await open('/kovrin/');
    const second = await open('/second/');
    assert.strictEqual(await second.evaluate(() => window.kovrinBuildMark), 'second');
    await second.click('#overlay');
    await play(second, [...START, {polls: 79, down: 'Escape'}]);
    await waitForEnd(second);
    assert.strictEqual((await storedFile(second, '/save/config')).length, 4096);
    assert.strictEqual(await storedFile(first, '/save/config'), null, 'the two folders share their records');

    // The second build's worker left the first one's offline copy alone.
    const caches = await first.evaluate(async () => {
      const names = await caches.keys();
      const held = {};
      // (The page's own files: a late file is kept once the game has needed it.)
      for (const name of names) held[name] = (await (await caches.open(name)).keys()).filter((r) => !/kovrin-s-/.test(r.url)).length;
      return held;
    });
    const mine = Object.keys(caches).filter((n) => n.startsWith(NAMES.cache('', '/kovrin/')));
    const theirs = Object.keys(caches).filter((n) => n.startsWith(NAMES.cache('', '/second/')));
    assert.strictEqual(mine.length, 1, `the first build's copy is gone: ${JSON.stringify(caches)}`);
    assert.strictEqual(theirs.length, 1, `the second build's copy is missing: ${JSON.stringify(caches)}`);
    assert.strictEqual(caches[mine[0]], caches[theirs[0]], 'a copy lacks files');
    assert.strictEqual(caches['kovrin-00000000000000aa'], undefined, 'the first folder\'s old copy is still kept');
    assert.strictEqual(caches['kovrin-00000000000000bb'], 1, 'another program\'s cache was deleted');
    assert.deepStrictEqual([...first.errors, ...second.errors], []);
    await context.close();
  } finally {
    await browser.close();
  }
});
