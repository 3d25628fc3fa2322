// webkit.test.js - the browser build in WebKit: Debian's WebKitGTK
// MiniBrowser driven by WebKitWebDriver (webdriver.js), the engine of every
// browser on iPhones and iPads and of Safari. The keyboard play of
// page.test.js on the same virtual clock: every shot frame the desktop
// program's, the hit scored, the title's music the desktop's samples, and
// the records kept over a reload. What this WebKit lacks of what the page
// uses (locks, a service worker, full screen, gamepads, touch) the page
// goes without; the test says which.
// Run by scripts/test-web:
//   KOVRIN_PAGE=build-web KOVRIN_EXPECTED=<kovrin_web_expected output> node --test
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {startWebKit} = require('./webdriver.js');
const {
  PAGE_DIR, assertBuilt, EXPECTED, readScript, assertSameFrame, score, heard, clickAndPlay, play, waitForStart, waitForEnd,
  polls, reloadAndGoOn,
} = require('./helpers.js');
const {hearWhole, musicPlayed, assertSameSamples} = require('./music.js');

let webkit;

test.before(async () => {
  assertBuilt();
  webkit = await startWebKit(PAGE_DIR);
});

test.after(async () => { if (webkit) await webkit.stop(); });

test('WebKit shows the desktop frames, plays the music, scores a hit and keeps the record over a reload', async (t) => {
  const {page, base} = webkit;
  await page.goto(base);
  await waitForStart(page);
  await hearWhole(page);

  // What the page uses and this WebKit lacks: the page goes on without it.
  const lacks = await page.evaluate(() => Object.entries({
    'Web Locks (one game per browser)': !!(navigator.locks && navigator.locks.request),
    'service worker (offline play)': 'serviceWorker' in navigator,
    'Fullscreen API': !!document.documentElement.requestFullscreen,
    'gamepads': typeof navigator.getGamepads === 'function',
    'touch events': 'ontouchstart' in window,
    'Ogg in <audio>': document.createElement('audio').canPlayType('audio/ogg; codecs="vorbis"') !== '',
  }).filter(([, has]) => !has).map(([name]) => name));
  t.diagnostic(`WebKit ${webkit.browserVersion} lacks: ${lacks.length ? lacks.join(', ') : 'nothing the page uses'}`);

  const steps = readScript('browser');
  const title = steps.filter((step) => step.polls <= 51);
  const shots = await clickAndPlay(page, title);
  // The title's piece, decoded by the page itself, as the desktop decodes it.
  const {differ, samples} = assertSameSamples(await musicPlayed(page, '/sound/bgm/02.ogg'),
                                               fs.readFileSync(path.join(EXPECTED, 'music', '02.pcm')));
  t.diagnostic(`the title's piece: ${differ} of ${samples} samples 1 apart from the desktop's, the rest equal`);
  assert.strictEqual(await polls(page), 51, 'the game went on without the test');
  Object.assign(shots, await play(page, steps.slice(title.length)));
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the score did not change');
  assert.ok(await heard(page, '/se/hit1.wav'), 'the hit was not heard');

  await waitForEnd(page);
  assert.deepStrictEqual(await page.errors(), []);
  // The reload reads back the desktop program's bytes, and the next game
  // goes on from them.
  await reloadAndGoOn(page);
  assert.deepStrictEqual(await page.errors(), []);
});
