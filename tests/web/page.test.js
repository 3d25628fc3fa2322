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
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');

const PAGE_DIR = process.env.KOVRIN_PAGE;
const EXPECTED = process.env.KOVRIN_EXPECTED;
const CHROMIUM = process.env.KOVRIN_CHROMIUM || '/usr/bin/chromium';
const FRAME_MS = 16;
const W = 320;
const H = 240;

// Settings words (platform/function.h).
const GF_PLAY_FRAMES = 107;
const BEST_VALUE_STAGE_1 = 301;

// Browser keys for the script's key names.
const KEYS = {
  z: 'z', x: 'x', c: 'c', up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
  kp8: 'Numpad8', kp4: 'Numpad4', kp6: 'Numpad6', kp2: 'Numpad2', escape: 'Escape',
};

// browser.script as a list of steps, each due once the game has finished
// `polls` frames: the input for frame k goes in while the game waits
// after frame k - 1 (it pumps events at the end of that frame), and frame
// k shows once k + 1 frames are done.
function readScript(file) {
  const steps = [];
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const [command, ...args] = raw.replace(/#.*/, '').trim().split(/\s+/);
    if (!command) continue;
    if (command === 'hold') {
      const [name, from, frames = '1'] = args;
      steps.push({polls: Number(from) - 1, down: KEYS[name]});
      steps.push({polls: Number(from) + Number(frames) - 1, up: KEYS[name]});
    } else if (command === 'quit') {
      steps.push({polls: Number(args[0]) - 1, down: 'Escape'});
    } else if (command === 'shot') {
      steps.push({polls: Number(args[0]) + 1, shot: args[1]});
    } else {
      throw new Error(`browser.script: no such command in the browser test: ${raw}`);
    }
  }
  return steps.sort((a, b) => a.polls - b.polls);
}

function words(bytes) {
  const b = Buffer.from(bytes);
  return Array.from({length: b.length / 4}, (_, i) => b.readInt32LE(4 * i));
}

function playFrames(w) {
  return w[GF_PLAY_FRAMES] + 60 * (w[GF_PLAY_FRAMES + 1] + 60 * (w[GF_PLAY_FRAMES + 2] + 60 * w[GF_PLAY_FRAMES + 3]));
}

let server;
let browser;
let base;

test.before(async () => {
  assert.ok(PAGE_DIR && fs.existsSync(path.join(PAGE_DIR, 'index.html')), 'KOVRIN_PAGE names no built page');
  assert.ok(EXPECTED && fs.existsSync(path.join(EXPECTED, 'config')), 'KOVRIN_EXPECTED holds no expected files');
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
  await page.addInitScript({path: path.join(__dirname, 'virtual-clock.js')});
  await page.goto(base);
  return waitForStart(page);
}

// Loading, IndexedDB and the runtime's start answer in real time, the
// runtime's own timers on the stopped clock: move it a little at a time.
async function waitForStart(page) {
  for (let i = 0; i < 400; i++) {
    if ((await page.textContent('#message')) === 'Click to play') return page;
    await advance(page, 5);
    await page.waitForTimeout(10);
  }
  throw new Error(`the page never offered to start: "${await page.textContent('#message')}"`);
}

const polls = (page) => page.evaluate(() => Module.kovrinFrames || 0);
const advance = (page, ms) => page.evaluate((t) => window.__clock.advance(t), ms);

// Moves the clock until the game has finished exactly n frames.
async function runTo(page, n) {
  for (let done = await polls(page); done < n; done = await polls(page)) {
    await advance(page, FRAME_MS * Math.min(n - done, 500));
  }
  assert.strictEqual(await polls(page), n, 'the game ran past the frame it was to stop at');
}

// The canvas's pixels, 3 bytes each.
async function canvasRgb(page) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i++) s += String.fromCharCode(data[i]);
    return btoa(s);
  }), 'base64');
  assert.strictEqual(rgba.length, W * H * 4, 'the canvas is not 320 by 240');
  const rgb = Buffer.alloc(W * H * 3);
  for (let i = 0; i < W * H; i++) rgba.copy(rgb, 3 * i, 4 * i, 4 * i + 3);
  return rgb;
}

function assertSameFrame(actual, name) {
  const expected = fs.readFileSync(path.join(EXPECTED, `${name}.rgb`));
  if (actual.equals(expected)) return;
  let differ = 0;
  let first = -1;
  for (let i = 0; i < W * H; i++) {
    if (actual.compare(expected, 3 * i, 3 * i + 3, 3 * i, 3 * i + 3) !== 0) {
      differ++;
      if (first < 0) first = i;
    }
  }
  assert.fail(`frame "${name}": ${differ} pixels differ from the desktop program's, the first at ` +
              `(${first % W}, ${Math.floor(first / W)})`);
}

// Starts the game with a click and plays the steps; returns the frames shot.
async function play(page, steps) {
  await page.click('#overlay');
  const shots = {};
  for (const step of steps) {
    await runTo(page, step.polls);
    if (step.down) await page.keyboard.down(step.down);
    if (step.up) await page.keyboard.up(step.up);
    if (step.shot) shots[step.shot] = await canvasRgb(page);
  }
  return shots;
}

// After a quit: the page saves, then offers to play again.
async function waitForEnd(page) {
  for (let i = 0; i < 200; i++) {
    if ((await page.textContent('#message')).startsWith('The game has ended')) return;
    await advance(page, FRAME_MS);
    await page.waitForTimeout(10);
  }
  throw new Error(`the game did not end: "${await page.textContent('#message')}"`);
}

const readFile = (page, file) => page.evaluate((f) => {
  return FS.analyzePath(f).exists ? Array.from(FS.readFile(f)) : null;
}, file);

test('the page shows the desktop frames, scores a hit and keeps the record over a reload', async () => {
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  const steps = readScript(path.join(__dirname, 'browser.script'));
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
  const score = (rgb) => Buffer.concat([10, 11, 12, 13, 14, 15, 16, 17].map(
      (y) => rgb.subarray(3 * (W * y + 120), 3 * (W * y + 210))));  // 9 digits of 10 by 8
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the score did not change');
  assert.ok(await page.evaluate(() => window.startedSounds.some(
      (b) => SDL.audios.some((a) => a && a.source.endsWith('/se/hit1.wav') && a.webAudio.decodedBuffer === b))),
  'the hit was not heard');

  await waitForEnd(page);
  assert.deepStrictEqual(page.errors, []);
  const expectedConfig = fs.readFileSync(path.join(EXPECTED, 'config'));
  const expectedReplay = fs.readFileSync(path.join(EXPECTED, 'replay_data_j0.dat'));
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
  const shots = await play(page, readScript(path.join(__dirname, 'browser.script')).filter((s) => s.polls <= 60));
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  await runTo(page, 80);
  await page.keyboard.down('Escape');
  await waitForEnd(page);
  assert.ok(await readFile(page, '/save/config'), 'the game could not even save in memory');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
