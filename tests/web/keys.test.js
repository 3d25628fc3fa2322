// keys.test.js - the page by keyboard alone, in Chromium: the start prompt
// is a button that has the focus once the page is ready; Z starts the game,
// browser.script plays (the desktop program's frames, a scored hit), Escape
// quits, Enter on the focused "play again" starts again after the page
// loads anew, and Space does as well; a screen reader hears each message
// (the live region), and the picture has a label. A pad's button starts the
// game where the browser shows the pad. In a portal's frame on a phone, a
// tap starts the game and the keys then reach it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  readScript, startBrowser, openGame, prepare, waitForStart, assertSameFrame, score, play, keyboardInput,
  waitForEnd, runTo, polls,
} = require('./helpers.js');
const {startByKey} = require('./keys.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const live = (page) => page.evaluate(() => document.getElementById('live').textContent);

test('by keyboard alone: start, a scored hit, quit, start again', async () => {
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  const page = await openGame(context, env.base);
  assert.match(await live(page), /Click to play/);
  assert.match(await page.getAttribute('#screen', 'aria-label'), /game/);
  await startByKey(page, 'z');
  const shots = await play(page, readScript('browser'));
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the swing did not score');
  await waitForEnd(page);
  assert.match(await live(page), /The game has ended/);

  // Enter on the focused button: the page loads anew, offers to start, and
  // Space starts it.
  await startByKey(page, 'Enter');
  await page.waitForFunction(() => !window.Module || !Module.kovrinFrames);
  await waitForStart(page);
  await startByKey(page, ' ');
  const again = await play(page, readScript('browser').filter((step) => step.polls <= 21));
  assertSameFrame(again.logo, 'logo');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// A stand-in pad the page sees from the start: its first button pressed
// while window.__padDown is set.
function standInPad() {
  window.__padDown = false;
  const pad = {
    id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
    get buttons() {
      return Array.from({length: 17}, (_, i) => ({pressed: i === 0 && window.__padDown, value: 0, touched: false}));
    },
  };
  navigator.getGamepads = () => /** @type {any} */ ([pad, null, null, null]);
}

test('a pad\'s button starts the game', async () => {
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  await context.addInitScript(standInPad);
  const page = await openGame(context, env.base);
  await page.evaluate(() => { window.__padDown = true; });
  await page.waitForFunction(() => document.getElementById('overlay').hidden, null, {timeout: 5000});
  await page.evaluate(() => { window.__padDown = false; });
  await runTo(page, 5, false);
  assert.ok(await polls(page) >= 5, 'the game did not run');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// The portal: another site (localhost) than the game's (127.0.0.1), its
// frame the whole window.
test('in a portal\'s frame on a phone: a tap starts the game, then the keys reach it', async () => {
  const context = await env.browser.newContext({
    viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await prepare(await context.newPage());
  await page.goto(env.base.replace('127.0.0.1', 'localhost') + 'manifest.webmanifest');
  await page.setContent(`<body style="margin:0"><iframe src="${env.base}"
    style="border:0; width:100vw; height:100vh; display:block"></iframe>`);
  const frame = page.frames().find((f) => f.url().startsWith(env.base));
  await waitForStart(frame);
  const box = await frame.locator('#overlay').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  const shots = await play(frame, readScript('browser').filter((s) => s.polls <= 60), keyboardInput(page));
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
