// page.test.js - the browser build in headless Chromium (Debian's, driven
// by playwright-core), on a clock the test moves by hand (virtual-clock.js):
// every frame of the game waits out its 16 ms on that clock, so a key
// pressed between two frames lands in a known frame, as in the native
// tests' harness.
//
// It plays browser.script and expects the frames and files that
// kovrin_web_expected made from the same script through the desktop program's
// drawing (KOVRIN_EXPECTED), then reloads the page and finds the record
// kept. Run by scripts/test-web, which builds both sides first:
//   KOVRIN_PAGE=build-web KOVRIN_EXPECTED=<kovrin_web_expected output> node --test
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  W, H, BEST_VALUE_STAGE_1, readScript, expectedFile, words, playFrames, startBrowser, openGame,
  waitForStart, advance, canvasRgb, assertSameFrame, score, heard, clickAndPlay, waitForEnd, readFile,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

test('the page shows the desktop frames, scores a hit and keeps the record over a reload', async () => {
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  const steps = readScript('browser');
  const page = await openGame(context, env.base);

  // The layout: the picture enlarged by a whole factor, not smoothed, the
  // controls beside it, no on-screen controls without a touch screen.
  const look = await page.evaluate(() => {
    const c = getComputedStyle(document.getElementById('screen'));
    return {w: parseFloat(c.width), h: parseFloat(c.height), rendering: c.imageRendering,
            controls: document.getElementById('controls').innerText,
            pad: getComputedStyle(document.getElementById('dpad')).display,
            footer: document.querySelector('footer').textContent};
  });
  assert.ok(look.w >= W && look.w % W === 0 && look.h === (look.w / W) * H, `canvas shown at ${look.w}x${look.h}`);
  assert.strictEqual(look.rendering, 'pixelated');
  assert.match(look.controls, /swing/);
  assert.strictEqual(look.pad, 'none');
  // The footer: the version of the top CMakeLists.txt's project().
  const cmake = fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8');
  assert.strictEqual(look.footer, `kovrin ${cmake.match(/project\(kovrin VERSION (\S+)/)[1]}`);

  // The player reads the page a while before the click: the game's frames
  // count from the click (each step ends in the frame it names).
  await advance(page, 5000);
  const shots = await clickAndPlay(page, steps);
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);

  // The hit scored: the score at the top changed from the cue's frame, and
  // the hit's sound started.
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the score did not change');
  assert.ok(await heard(page, '/se/hit1.wav'), 'the hit was not heard');

  // The game hands over only frames that changed: a canvas emptied
  // meanwhile (its size set again) gets the last frame back at once.
  const before = await canvasRgb(page);
  assert.ok(before.some((v) => v !== 0), 'the canvas is black');
  await page.evaluate(() => {
    const c = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
    c.width = c.width;  // empties it
  });
  assert.ok((await canvasRgb(page)).equals(before), 'the emptied canvas was not drawn again');

  await waitForEnd(page);
  assert.deepStrictEqual(page.errors, []);
  const expectedConfig = expectedFile('browser', 'config');
  const expectedReplay = expectedFile('browser', 'replay_data_j0.dat');
  assert.strictEqual(words(expectedConfig)[BEST_VALUE_STAGE_1], 80, 'the script no longer sets a record');

  // A reload reads back what the game wrote: the same bytes as the
  // desktop program's files after the same input.
  await page.reload();
  const again = await waitForStart(page);
  assert.deepStrictEqual(Buffer.from(await readFile(again, '/save/config')), expectedConfig);
  assert.deepStrictEqual(Buffer.from(await readFile(again, '/replay/0/replay_data_j0.dat')), expectedReplay);

  // And the game takes it up: its play time goes on from there, the record
  // stays.
  await clickAndPlay(again, [{polls: 49, down: 'Escape'}]);
  await waitForEnd(again);
  const after = words(await readFile(again, '/save/config'));
  assert.strictEqual(after[BEST_VALUE_STAGE_1], 80);
  assert.strictEqual(playFrames(after), playFrames(words(expectedConfig)) + 51);
  assert.deepStrictEqual(again.errors, []);
  await context.close();
});
