// tabs.test.js - one game per browser (pre.js, the Web Locks API): a second
// tab of the page does not start while the first runs a game and says why;
// it starts once the first has closed, from the records the first kept, so
// a best value set in the first survives the second. A tab that has let go
// writes nothing more, however its storage fails and recovers; a game that
// stopped lets go; a tab kept waiting is offered to play without saves. A
// tab whose records another page has read since (pre.js's claims) writes
// nothing over them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  BEST_VALUE_STAGE_1, readScript, words, playFrames, expectedFile, startBrowser, prepare, openGame, waitForMessage,
  waitForStart, advance, runTo, play, keyboardInput, clickAndPlay, waitForEnd, readFile, storedFile, failingPuts,
  sleep, NAMES, notice,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

test('a second tab waits for the first, then starts from its records', async () => {
  const context = await env.browser.newContext();
  const first = await openGame(context, env.base);
  // A whole play to a new record (80), back on the title; the game runs on.
  await clickAndPlay(first, readScript('browser').filter((s) => s.polls < 3820));
  assert.strictEqual(words(await storedFile(first, '/save/config'))[BEST_VALUE_STAGE_1], 80);

  const second = await prepare(await context.newPage());
  await second.goto(env.base);
  await waitForMessage(second, (m) => /open in another tab/.test(m), 'said another tab has the game');
  for (let i = 0; i < 50; i++) await advance(second, 20);
  assert.match(await second.textContent('#message'), /open in another tab/);
  assert.strictEqual(await second.evaluate(() => Module.kovrinFrames || 0), 0);

  await first.close();
  await waitForStart(second);
  assert.strictEqual(words(await readFile(second, '/save/config'))[BEST_VALUE_STAGE_1], 80);
  await clickAndPlay(second, [{polls: 49, down: 'Escape'}], undefined, false);
  await waitForEnd(second);
  assert.strictEqual(words(await storedFile(second, '/save/config'))[BEST_VALUE_STAGE_1], 80);
  assert.deepStrictEqual(second.errors, []);
  await context.close();
});

test('a tab whose game has ended lets the next one start', async () => {
  const context = await env.browser.newContext();
  const first = await openGame(context, env.base);
  const second = await prepare(await context.newPage());
  await second.goto(env.base);
  await waitForMessage(second, (m) => /open in another tab/.test(m), 'said another tab has the game');
  await clickAndPlay(first, [{polls: 49, down: 'Escape'}]);
  await waitForEnd(first);
  await waitForStart(second);
  assert.ok(await readFile(second, '/save/config'), 'the second tab did not read what the first kept');
  await context.close();
});

// A short play: skip the logo, start a new game (which writes the resume
// files), quit in frame 100 (which writes save/config).
const SHORT = [
  {polls: 29, down: 'z'}, {polls: 31, up: 'z'}, {polls: 59, down: 'z'}, {polls: 61, up: 'z'},
  {polls: 99, down: 'Escape'},
];
const waiting = (tab) => waitForMessage(tab, (m) => /open in another tab/.test(m), 'said another tab has the game');

test('a tab that has let go writes nothing more, as its storage fails and recovers', async () => {
  const context = await env.browser.newContext();
  const first = await prepare(await context.newPage());
  await first.addInitScript(failingPuts, 0);
  await first.goto(env.base);
  await waitForStart(first);
  const second = await prepare(await context.newPage());
  await second.goto(env.base);
  await waiting(second);

  // The first tab's storage fails from just before its quit: its settings
  // are not kept, and it lets go.
  await clickAndPlay(first, SHORT.slice(0, 4), undefined, false);
  await runTo(first, 90, false);
  await first.evaluate(() => { window.__failPuts = 1e9; });
  await play(first, SHORT.slice(4), keyboardInput(first), false);
  await waitForEnd(first);

  // The second plays a whole game to a new record, kept.
  await waitForStart(second);
  await clickAndPlay(second, readScript('browser'));
  await waitForEnd(second);
  const config = expectedFile('browser', 'config');
  assert.deepStrictEqual(Buffer.from(await storedFile(second, '/save/config')), config);

  // The first tab's storage recovers; the tab is hidden, then closed.
  await first.evaluate(() => {
    window.__failPuts = 0;
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    document.dispatchEvent(new Event('visibilitychange'));
    window.dispatchEvent(new PageTransitionEvent('pagehide', {persisted: false}));
  });
  await sleep(500);  // IndexedDB is off the page's clock
  await first.close({runBeforeUnload: true});
  await sleep(200);
  const kept = words(await storedFile(second, '/save/config'));
  assert.strictEqual(kept[BEST_VALUE_STAGE_1], 80, 'the record of the tab that played last was lost');
  assert.strictEqual(playFrames(kept), playFrames(words(config)));
  assert.deepStrictEqual(second.errors, []);
  await context.close();
});

test('a game that stopped lets the waiting tab start', async () => {
  const context = await env.browser.newContext();
  const first = await openGame(context, env.base);
  const second = await prepare(await context.newPage());
  await second.goto(env.base);
  await waiting(second);
  await clickAndPlay(first, [{polls: 20}]);
  await first.evaluate(() => {
    try {
      abort('a fault planted by the test');
    } catch (stopped) {
      // abort throws, as it stops the game
    }
  });
  // (Said in plain words: the fault's own text goes to the console.)
  await waitForMessage(first, (m) => /^The game stopped: something went wrong/.test(m), 'said the game stopped');
  await waitForStart(second);
  await context.close();
});

test('a tab kept waiting is offered to play without saves, and lets go of the game it gets later', async () => {
  const context = await env.browser.newContext();
  const first = await openGame(context, env.base);
  await clickAndPlay(first, SHORT.slice(0, 4), undefined, false);
  await runTo(first, 80, false);  // a game under way: its resume files are kept
  const kept = await storedFile(first, '/save/work.sav');
  assert.ok(kept, 'the first tab kept nothing');

  const second = await prepare(await context.newPage());
  await second.goto(env.base);
  await waiting(second);
  let offered = false;
  for (let i = 0; i < 200 && !offered; i++) {
    offered = await second.isVisible('#nosave');
    if (!offered) await advance(second, 50);
  }
  assert.ok(offered, 'no way to play without saves was offered');
  await second.click('#nosave');
  await waitForStart(second);
  assert.strictEqual(await readFile(second, '/save/work.sav'), null, 'the other tab\'s records were read');
  await clickAndPlay(second, SHORT, undefined, false);
  await waitForEnd(second);
  assert.deepStrictEqual(await storedFile(second, '/save/work.sav'), kept, 'a play without saves was kept');

  // The first tab closes: the second, playing without saves, does not take
  // the game from a third.
  await first.close();
  const third = await openGame(context, env.base);
  const locks = await third.evaluate(async () => {
    const {held, pending} = await navigator.locks.query();
    return {held: held.map((l) => l.name), pending: pending.length};
  });
  assert.deepStrictEqual(locks, {held: [NAMES.lock('/')], pending: 0});
  assert.deepStrictEqual([...second.errors, ...third.errors], []);
  await context.close();
});

// What a page does as it reads the records, done meanwhile by "another
// page": a claim one above the last in the game's database of `folder`
// (pre.js), and `config` kept as the newer settings.
const readMeanwhile = (tab, config) => tab.evaluate(([name, store, version, bytes]) => new Promise((resolve, reject) => {
  const open = indexedDB.open(name, version);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction([store], 'readwrite');
    const claims = tx.objectStore(store);
    const last = claims.openKeyCursor(IDBKeyRange.bound(['generation', -Infinity], ['generation', Infinity]), 'prev');
    last.onsuccess = () => {
      const n = last.result ? last.result.key[1] : 0;
      claims.add({generation: n + 1}, ['generation', n + 1]);
      claims.put({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes)}, '/save/config');
    };
    tx.oncomplete = () => {
      open.result.close();
      resolve();
    };
    tx.onerror = () => reject(tx.error);
  };
}), [NAMES.db('/save', '/'), NAMES.STORE, NAMES.VERSION, Array.from(config)]);

test('a tab whose records another page has read since writes nothing over them, and says so', async () => {
  const context = await env.browser.newContext();
  const first = await openGame(context, env.base);
  await clickAndPlay(first, SHORT.slice(0, 4), undefined, false);
  await runTo(first, 80, false);  // a game under way: its resume files are kept
  const resume = await storedFile(first, '/save/work.sav');
  assert.ok(resume, 'the tab kept nothing');
  await readMeanwhile(first, expectedFile('browser', 'config'));
  await play(first, SHORT.slice(4), keyboardInput(first), false);
  await waitForEnd(first);
  assert.deepStrictEqual(Buffer.from(await storedFile(first, '/save/config')), expectedFile('browser', 'config'),
                         'the older settings went over the newer');
  assert.deepStrictEqual(await storedFile(first, '/save/work.sav'), resume);
  assert.match(await notice(first), /^Another tab of this browser has opened your records since this one did/);
  // The page that reads next reads the newer settings, and keeps its own.
  const next = await openGame(context, env.base);
  assert.deepStrictEqual(Buffer.from(await readFile(next, '/save/config')), expectedFile('browser', 'config'));
  await clickAndPlay(next, [{polls: 49, down: 'Escape'}], undefined, false);
  await waitForEnd(next);
  assert.deepStrictEqual(await storedFile(next, '/save/config'), await readFile(next, '/save/config'));
  assert.deepStrictEqual([...first.errors, ...next.errors], []);
  await context.close();
});
