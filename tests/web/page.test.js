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
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');

const CHROMIUM = process.env.KOVRIN_CHROMIUM || '/usr/bin/chromium';
const {PAGE_DIR, W, H, BEST_VALUE_STAGE_1, VIRTUAL_CLOCK, checkInputs, readScript, words, playFrames,
  expectedFile, runTo, canvasRgb, assertSameFrame, score, play, waitForStart, waitForEnd, readFile} = require('./game-page.js');

let server;
let browser;
let base;

test.before(async () => {
  checkInputs();
  server = await serve(PAGE_DIR);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// One page of the game on a stopped clock, with every error it raises
// collected. Resolves once the page offers to start.
async function openGame(context) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  // Note every sound the page starts, by its decoded buffer.
  await page.addInitScript(() => {
    window.startedSounds = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.startedSounds.push(this.buffer);
      return start.apply(this, args);
    };
  });
  await page.addInitScript({path: VIRTUAL_CLOCK});
  await page.goto(base);
  return waitForStart(page);
}

test('the page shows the desktop frames, scores a hit and keeps the record over a reload', async () => {
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  const steps = readScript();
  const page = await openGame(context);

  // The layout: the picture enlarged by a whole factor, not smoothed, the
  // controls beside it.
  const look = await page.evaluate(() => {
    const c = getComputedStyle(document.getElementById('screen'));
    return {w: parseFloat(c.width), h: parseFloat(c.height), rendering: c.imageRendering,
            controls: document.getElementById('controls').innerText};
  });
  assert.ok(look.w >= W && look.w % W === 0 && look.h === (look.w / W) * H, `canvas shown at ${look.w}x${look.h}`);
  assert.strictEqual(look.rendering, 'pixelated');
  assert.match(look.controls, /swing/);

  const shots = await play(page, steps);
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);

  // The hit scored: the score at the top changed from the cue's frame, and
  // the hit's sound started.
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the score did not change');
  assert.ok(await page.evaluate(() => window.startedSounds.some(
      (b) => SDL.audios.some((a) => a && a.source.endsWith('/se/hit1.wav') && a.webAudio.decodedBuffer === b))),
  'the hit was not heard');

  // The game hands over only frames that changed: a canvas emptied
  // meanwhile (its size set again) gets the last frame back at once.
  const before = await canvasRgb(page);
  assert.ok(before.some((v) => v !== 0), 'the canvas is black');
  await page.evaluate(() => {
    const c = document.getElementById('screen');
    c.width = c.width;  // empties it
  });
  assert.ok((await canvasRgb(page)).equals(before), 'the emptied canvas was not drawn again');

  await waitForEnd(page);
  assert.deepStrictEqual(page.errors, []);
  const expectedConfig = expectedFile('config');
  const expectedReplay = expectedFile('replay_data_j0.dat');
  assert.strictEqual(words(expectedConfig)[BEST_VALUE_STAGE_1], 80, 'the script no longer sets a record');

  // A reload reads back what the game wrote: the same bytes as the
  // desktop program's files after the same input.
  await page.reload();
  const again = await waitForStart(page);
  assert.deepStrictEqual(Buffer.from(await readFile(again, '/save/config')), expectedConfig);
  assert.deepStrictEqual(Buffer.from(await readFile(again, '/replay/0/replay_data_j0.dat')), expectedReplay);

  // And the game takes it up: its play time goes on from there, the record
  // stays.
  await play(again, [{polls: 49, down: 'Escape'}]);
  await waitForEnd(again);
  const after = words(await readFile(again, '/save/config'));
  assert.strictEqual(after[BEST_VALUE_STAGE_1], 80);
  assert.strictEqual(playFrames(after), playFrames(words(expectedConfig)) + 51);
  assert.deepStrictEqual(again.errors, []);
  await context.close();
});

test('a browser that refuses storage still plays', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {
      get() { throw new DOMException('storage refused', 'SecurityError'); },
    });
  });
  const page = await openGame(context);
  const shots = await play(page, readScript().filter((s) => s.polls <= 60));
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  await runTo(page, 80);
  await page.keyboard.down('Escape');
  await waitForEnd(page);
  assert.ok(await readFile(page, '/save/config'), 'the game could not even save in memory');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
