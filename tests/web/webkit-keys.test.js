// webkit-keys.test.js - the keyboard's start in WebKit (WebKitGTK's
// MiniBrowser through WebKitWebDriver, webdriver.js): once the page offers
// to play, its button has the focus, Z on it starts the game, and the
// game's frames are the desktop program's.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {startWebKit} = require('./webdriver.js');
const {PAGE_DIR, assertBuilt, readScript, assertSameFrame, play, waitForStart} = require('./helpers.js');
const {startByKey} = require('./keys.js');

let webkit;

test.before(async () => {
  assertBuilt();
  webkit = await startWebKit(PAGE_DIR);
});

test.after(async () => { if (webkit) await webkit.stop(); });

test('WebKit: Z on the focused button starts the game', async () => {
  const {page, base} = webkit;
  await page.goto(base);
  await waitForStart(page);
  await startByKey(page, 'z');
  const shots = await play(page, readScript('browser').filter((s) => s.polls <= 51));
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  assert.deepStrictEqual(await page.errors(), []);
});
