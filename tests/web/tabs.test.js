// tabs.test.js - one game per browser (pre.js, the Web Locks API): a second
// tab of the page does not start while the first runs a game and says why;
// it starts once the first has closed, from the records the first kept, so
// a best value set in the first survives the second.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  BEST_VALUE_STAGE_1, readScript, words, startBrowser, prepare, openGame, waitForMessage, waitForStart,
  advance, clickAndPlay, waitForEnd, readFile, storedFile,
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
