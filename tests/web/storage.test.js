// storage.test.js - the browser's keeping of the records (pre.js): a browser
// that refuses storage plays and says so; one that answers late is waited
// for (the page says so and offers to play without saves), and its late
// answer changes nothing once the player went on without; each save's copy
// is asked to commit before the game goes on; a copy that fails once is made
// again at the next save, or when the page is hidden or goes away, one that
// keeps failing is said from the second failure on; a game that has ended
// copies nothing more; a save completed just before the tab closes is kept.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const {
  words, playFrames, startBrowser, prepare, openGame, message, waitForMessage, waitForStart, runTo, advance,
  clickAndPlay, waitForEnd, readFile, storedFile, sleep, failingPuts, NAMES,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('notice');
  return n.hidden ? '' : n.textContent;
});

// A short play: skip the logo, start a new game (which writes the resume
// files), quit in frame `quit` (which writes save/config).
const SHORT = (quit) => [
  {polls: 29, down: 'z'}, {polls: 31, up: 'z'}, {polls: 59, down: 'z'}, {polls: 61, up: 'z'},
  {polls: quit - 1, down: 'Escape'},
];

test('a browser that refuses storage still plays, and the page says so once', async () => {
  const context = await env.browser.newContext();
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {
      get() { throw new DOMException('storage refused', 'SecurityError'); },
    });
  });
  const page = await openGame(context, env.base);
  assert.match(await notice(page), /does not keep your records/);
  await clickAndPlay(page, SHORT(100), undefined, false);
  await waitForEnd(page);
  assert.ok(await readFile(page, '/save/config'), 'the game could not even save in memory');
  assert.ok(await readFile(page, '/save/work.sav'), 'the game could not even save in memory');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// IndexedDB's open answering only when the test calls __answerStorage(),
// however long the page's clock has run by then; __reading counts the
// cursors still going through a database, so that the test can tell when
// what the page does with the answer is over.
function lateStorage() {
  const held = [];
  let answered = false;
  window.__answerStorage = () => {
    answered = true;
    for (const answer of held.splice(0)) answer();
  };
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    const request = open.apply(this, args);
    for (const type of ['success', 'error']) {
      let again = false;
      request.addEventListener(type, (event) => {
        if (answered || again) return;
        event.stopImmediatePropagation();
        held.push(() => {
          again = true;
          request.dispatchEvent(new Event(type));
        });
      });
    }
    return request;
  };
  window.__reading = 0;
  const openCursor = IDBObjectStore.prototype.openCursor;
  IDBObjectStore.prototype.openCursor = function (...args) {
    const request = openCursor.apply(this, args);
    window.__reading++;
    // Heard before the page's own handlers, in the same event.
    request.addEventListener('success', () => { if (!request.result) window.__reading--; });
    request.addEventListener('error', () => { window.__reading--; });
    return request;
  };
}

for (const c of [
  {name: 'is waited for, and the visit is kept', withoutSaves: false},
  {name: 'changes nothing once the player went on without saves', withoutSaves: true},
]) {
  test(`storage that answers late ${c.name}`, async () => {
    const context = await env.browser.newContext();
    // A first visit keeps a short play.
    let page = await openGame(context, env.base);
    await clickAndPlay(page, SHORT(100), undefined, false);
    await waitForEnd(page);
    const first = Buffer.from(await storedFile(page, '/save/config'));
    await page.close();

    page = await context.newPage();
    await page.addInitScript(lateStorage);
    await prepare(page);
    await page.goto(env.base);
    // The page says it waits, and after a while offers to go on without.
    await waitForMessage(page, (m) => m === 'Reading your records…', 'said it reads the records');
    let offered = false;
    for (let i = 0; i < 400 && !offered; i++) {
      offered = await page.isVisible('#nosave');
      await advance(page, 50);
    }
    assert.ok(offered, 'no way to play without saves was offered');

    if (!c.withoutSaves) {
      // Waited for, however long: the game starts from the stored records
      // once they come, and this visit's play time is kept with them.
      await advance(page, 60000);
      assert.strictEqual(await message(page), 'Reading your records…', 'the page did not wait for the answer');
      await page.evaluate(() => window.__answerStorage());
      await waitForStart(page);
      assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), first);
      await clickAndPlay(page, [{polls: 49, down: 'Escape'}], undefined, false);
      await waitForEnd(page);
      const kept = await storedFile(page, '/save/config');
      assert.deepStrictEqual(kept, await readFile(page, '/save/config'));
      assert.ok(playFrames(words(kept)) > playFrames(words(first)) + 49, 'the visit\'s play time was not kept');
    } else {
      // Without saves: the defaults, and the late answer, read to its end,
      // neither fills the folders nor is written over.
      await page.click('#nosave');
      await waitForStart(page);
      assert.strictEqual(await readFile(page, '/save/config'), null);
      // Nothing of this visit is kept: another tab may have the game.
      assert.deepStrictEqual(await page.evaluate(async () => (await navigator.locks.query()).held), [],
                             'the game is still held');
      await clickAndPlay(page, [{polls: 49, down: 'Escape'}], undefined, false);
      await waitForEnd(page);
      const mine = await readFile(page, '/save/config');
      await page.evaluate(() => window.__answerStorage());
      await page.waitForFunction(() => window.__reading === 0);
      await advance(page, 100);
      assert.deepStrictEqual(await readFile(page, '/save/config'), mine, 'the late answer changed the game\'s file');
      assert.deepStrictEqual(Buffer.from(await storedFile(page, '/save/config')), first,
                             'a visit without saves wrote over the records');
    }
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// The page's asking the browser to keep its storage, counted in
// window.__askedToKeep.
function countAsking() {
  window.__askedToKeep = 0;
  if (!navigator.storage) return;
  navigator.storage.persist = () => {
    window.__askedToKeep++;
    return Promise.resolve(false);
  };
}

// Notes in `window.__copies`, for each completed save, what its copy had
// done by the time the game went on: the transactions it opened to write,
// how many of them it asked to commit there and then (a tab may close in
// the same task), whether a put failed, and the notice the page showed.
// Called once the page has started (its pre.js has run).
function watchCopies() {
  window.__copies = [];
  let opened = 0;
  let committed = 0;
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
    if (mode === 'readwrite') opened++;
    return transaction.call(this, stores, mode, ...rest);
  };
  const commit = IDBTransaction.prototype.commit;
  IDBTransaction.prototype.commit = function (...args) {
    committed++;
    return commit.apply(this, args);
  };
  const persist = Module.kovrinPersist;
  Module.kovrinPersist = function (...args) {
    const before = {opened, committed, failed: window.__failedPuts};
    const result = persist.apply(this, args);
    const n = document.getElementById('notice');
    window.__copies.push({
      opened: opened - before.opened, committed: committed - before.committed,
      failed: window.__failedPuts > before.failed, notice: n.hidden ? '' : n.textContent,
    });
    return result;
  };
}

const FAILING = /Saving in this browser has stopped working/;

for (const c of [
  {name: 'each save is copied at once, asked to commit before the game goes on', fails: 0, kept: true},
  {name: 'a copy that fails once is made again at the next save', fails: 1, kept: true},
  {name: 'copies that keep failing are said, from the second failure on', fails: 1000, kept: false},
]) {
  test(c.name, async () => {
    const context = await env.browser.newContext();
    const page = await prepare(await context.newPage());
    await page.addInitScript(failingPuts, c.fails);
    await page.addInitScript(countAsking);
    await page.goto(env.base);
    await waitForStart(page);
    await page.evaluate(watchCopies);
    // The new game's resume files: the first copy fails. Quitting saves
    // save/config: the next copy.
    await clickAndPlay(page, SHORT(100), undefined, false);
    await waitForEnd(page);
    for (const file of ['/save/work.sav', '/save/item_wk.sav', '/save/config']) {
      const stored = await storedFile(page, file);
      if (c.kept) assert.deepStrictEqual(stored, await readFile(page, file), `${file} was not kept`);
      else assert.strictEqual(stored, null);
    }
    if (c.kept) assert.strictEqual(await notice(page), '');
    else assert.match(await notice(page), FAILING);
    // The browser asked to keep the records once they are kept, and not
    // before (nor for a play it could not keep).
    assert.strictEqual(await page.evaluate(() => window.__askedToKeep), c.kept ? 1 : 0);

    const copies = await page.evaluate(() => window.__copies);
    assert.ok(copies.length >= 3, `${copies.length} copies for the resume files and the settings`);
    assert.strictEqual(copies[0].notice, '', 'the first failed copy was said at once');
    copies.forEach((copy, i) => {
      assert.ok(copy.opened > 0, `copy ${i} wrote nothing`);
      assert.strictEqual(copy.failed, i < c.fails, `copy ${i}`);
      if (!copy.failed) assert.strictEqual(copy.committed, copy.opened, `copy ${i} was not asked to commit at once`);
      if (c.kept) assert.strictEqual(copy.notice, '', `copy ${i}`);
      else if (i > 0) assert.match(copy.notice, FAILING, `copy ${i}`);
    });
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// A save whose copy failed is copied again when the page may be going
// away: on pagehide (some browsers send it without hiding the tab first,
// as when a page goes into their back-forward cache) and when the tab is
// hidden.
for (const c of [
  {name: 'on pagehide alone', away: 'pagehide'},
  {name: 'when the tab is hidden', away: 'hidden'},
]) {
  test(`a save whose copy failed is kept ${c.name}`, async () => {
    const context = await env.browser.newContext();
    const page = await prepare(await context.newPage());
    // Both copies of the new game's resume files fail.
    await page.addInitScript(failingPuts, 2);
    await page.goto(env.base);
    await waitForStart(page);
    await clickAndPlay(page, SHORT(100).slice(0, 4), undefined, false);
    await runTo(page, 80, false);
    assert.strictEqual(await page.evaluate(() => window.__failPuts), 0, 'the copies did not fail');
    assert.strictEqual(await storedFile(page, '/save/work.sav'), null);

    await page.evaluate((away) => {
      if (away === 'pagehide') {
        window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: true}));
      } else {
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
        document.dispatchEvent(new Event('visibilitychange'));
      }
    }, c.away);
    let stored = null;
    for (let i = 0; i < 500 && !stored; i++) {  // IndexedDB is off the page's clock: a slow machine gets 10 s
      await sleep(20);
      stored = await storedFile(page, '/save/work.sav');
    }
    assert.ok(stored, 'the failed copy was not made again');
    assert.deepStrictEqual(stored, await readFile(page, '/save/work.sav'));
    assert.deepStrictEqual(await storedFile(page, '/save/item_wk.sav'), await readFile(page, '/save/item_wk.sav'));
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// Once the game has ended the tab has let go of the records (the next tab
// may be playing on them): a file changed after that is not copied when
// the page is hidden or goes away, and no failed copy is said.
test('a game that has ended copies nothing more, and says nothing of it', async () => {
  const context = await env.browser.newContext();
  const page = await openGame(context, env.base);
  await clickAndPlay(page, SHORT(100), undefined, false);
  await waitForEnd(page);
  const stored = await storedFile(page, '/save/config');
  assert.ok(stored, 'the settings were not kept');
  await page.evaluate(() => {
    const bytes = FS.readFile('/save/config');
    bytes[0] ^= 0xff;
    FS.writeFile('/save/config', bytes);
    for (let i = 0; i < 2; i++) {
      window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: true}));
      Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
      document.dispatchEvent(new Event('visibilitychange'));
    }
  });
  await sleep(500);  // IndexedDB is off the page's clock
  assert.deepStrictEqual(await storedFile(page, '/save/config'), stored, 'a tab that let go copied a file');
  assert.strictEqual(await notice(page), '');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('a save completed just before the tab closes is kept', async () => {
  const context = await env.browser.newContext();
  await context.addInitScript({path: path.join(__dirname, 'virtual-clock.js')});
  // A tab opened by another, so that it may close itself.
  const opener = await context.newPage();
  const [page] = await Promise.all([context.waitForEvent('page'), opener.evaluate((url) => { window.open(url); }, env.base)]);
  await waitForStart(page);
  await clickAndPlay(page, SHORT(100).slice(0, 2), undefined, false);
  // The tab closes itself in the frame that writes the new game's resume
  // files, before the game waits again.
  await page.evaluate(() => {
    let frames = Module.kovrinFrames;
    Object.defineProperty(Module, 'kovrinFrames', {
      configurable: true,
      get: () => frames,
      set(n) {
        frames = n;
        if (FS.analyzePath('/save/work.sav').exists) window.close();
      },
    });
  });
  const closed = new Promise((resolve) => page.once('close', resolve));
  await runTo(page, 59, false);
  await page.keyboard.down('z');
  for (let i = 0; i < 100 && !page.isClosed(); i++) await advance(page, 16).catch(() => {});
  await closed;

  const again = await openGame(context, env.base);
  const stored = await storedFile(again, '/save/work.sav');
  assert.ok(stored, 'the save made just before the tab closed was lost');
  assert.strictEqual(stored.length, 4096);
  assert.deepStrictEqual(await readFile(again, '/save/work.sav'), stored);
  await context.close();
});

test('the browser is asked to keep the records once, after the first play it kept', async () => {
  const context = await env.browser.newContext();
  await context.addInitScript(countAsking);
  const page = await openGame(context, env.base);
  assert.strictEqual(await page.evaluate(() => window.__askedToKeep), 0, 'asked before anything was kept');
  for (const asked of [1, 0]) {
    await clickAndPlay(page, SHORT(100), undefined, false);
    await waitForEnd(page);
    assert.strictEqual(await page.evaluate(() => window.__askedToKeep), asked);
    await page.reload();
    await waitForStart(page);
  }
  assert.strictEqual(await page.evaluate((k) => localStorage.getItem(k), NAMES.askedToKeep('/')), '1');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// A later version of the page that lays its databases out anew opens them
// at a higher version: a tab of this one left open, its game ended or
// running, does not hold it up.
for (const c of [
  {name: 'whose game has ended', ended: true},
  {name: 'whose game runs', ended: false},
]) {
  test(`a later version of the page opens its databases beside a tab ${c.name}`, async () => {
    const context = await env.browser.newContext();
    const page = await openGame(context, env.base);
    await clickAndPlay(page, c.ended ? SHORT(100) : SHORT(100).slice(0, 4), undefined, false);
    if (c.ended) await waitForEnd(page);
    else await runTo(page, 80, false);
    const later = await context.newPage();  // on the real clock
    await later.goto(`${env.base}manifest.webmanifest`);
    const answers = await later.evaluate((names) => Promise.all(names.map((name) => new Promise((resolve) => {
      const events = [];
      const open = indexedDB.open(name, 22);
      open.onblocked = () => events.push('blocked');
      open.onerror = () => resolve([...events, 'error']);
      open.onsuccess = () => {
        open.result.close();
        resolve([...events, 'opened']);
      };
      setTimeout(() => resolve([...events, 'no answer']), 5000);
    }))), [NAMES.db('/save', '/'), NAMES.db('/replay', '/')]);
    assert.deepStrictEqual(answers, [['opened'], ['opened']]);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}
