// game-page.js - what the browser tests share: browser.script read as
// steps, the game driven frame by frame on the page's virtual clock
// (virtual-clock.js, put into the page before its own scripts), and the
// canvas and saved files compared with what kovrin_web_expected got from
// the desktop program for the same input (KOVRIN_EXPECTED). Works with a
// page of playwright-core or of puppeteer-core: it uses only evaluate,
// click and keyboard.down/up.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const PAGE_DIR = process.env.KOVRIN_PAGE;
const EXPECTED = process.env.KOVRIN_EXPECTED;
const FRAME_MS = 16;
const W = 320;
const H = 240;

// Settings words (platform/function.h).
const GF_PLAY_FRAMES = 107;
const BEST_VALUE_STAGE_1 = 301;

const SCRIPT = path.join(__dirname, 'browser.script');
const VIRTUAL_CLOCK = path.join(__dirname, 'virtual-clock.js');

// Browser keys for the script's key names.
const KEYS = {
  z: 'z', x: 'x', c: 'c', up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
  kp8: 'Numpad8', kp4: 'Numpad4', kp6: 'Numpad6', kp2: 'Numpad2', escape: 'Escape',
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The built page and the expected files are there (scripts/test-web).
function checkInputs() {
  assert.ok(PAGE_DIR && fs.existsSync(path.join(PAGE_DIR, 'index.html')), 'KOVRIN_PAGE names no built page');
  assert.ok(EXPECTED && fs.existsSync(path.join(EXPECTED, 'config')), 'KOVRIN_EXPECTED holds no expected files');
}

// browser.script as a list of steps, each due once the game has finished
// `polls` frames: the input for frame k goes in while the game waits
// after frame k - 1 (it pumps events at the end of that frame), and frame
// k shows once k + 1 frames are done.
function readScript(file = SCRIPT) {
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

const expectedFile = (name) => fs.readFileSync(path.join(EXPECTED, name));

const message = (page) => page.evaluate(() => document.getElementById('message').textContent);
const polls = (page) => page.evaluate(() => Module.kovrinFrames || 0);
const advance = (page, ms) => page.evaluate((t) => window.__clock.advance(t), ms);

// Loading, IndexedDB and the runtime's start answer in real time, the
// runtime's own timers on the stopped clock: move it a little at a time.
// Resolves once the page offers to start.
async function waitForStart(page) {
  for (let i = 0; i < 400; i++) {
    if ((await message(page)) === 'Click to play') return page;
    await advance(page, 5);
    await sleep(10);
  }
  throw new Error(`the page never offered to start: "${await message(page)}"`);
}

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
  const expected = expectedFile(`${name}.rgb`);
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

// The score at the top of the stage: 9 digits of 10 by 8.
const score = (rgb) => Buffer.concat([10, 11, 12, 13, 14, 15, 16, 17].map(
    (y) => rgb.subarray(3 * (W * y + 120), 3 * (W * y + 210))));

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
    if ((await message(page)).startsWith('The game has ended')) return;
    await advance(page, FRAME_MS);
    await sleep(10);
  }
  throw new Error(`the game did not end: "${await message(page)}"`);
}

const readFile = (page, file) => page.evaluate((f) => {
  return FS.analyzePath(f).exists ? Array.from(FS.readFile(f)) : null;
}, file);

module.exports = {
  PAGE_DIR, EXPECTED, FRAME_MS, W, H, BEST_VALUE_STAGE_1, VIRTUAL_CLOCK,
  checkInputs, readScript, words, playFrames, expectedFile, polls, advance, waitForStart, runTo,
  canvasRgb, assertSameFrame, score, play, waitForEnd, readFile,
};
