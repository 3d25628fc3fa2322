// wait.test.js - the frame's wait of the browser build (kovrin_web_wait in
// src/platform/web/library_kovrin.js) on a simulated browser: a clock, timers
// that fire as late as the case says, Chromium's rule that stretches a timer
// shorter than 4 ms to 4 ms when it is set by a timer's callback 5 or more
// deep, and message tasks. Each wait must end once the game's clock
// (performance.now, whole milliseconds) has moved on by the milliseconds asked,
// never before, and as soon after as the timers allow. Needs no build and
// no browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const LIBRARY = path.join(__dirname, '../../src/platform/web/library_kovrin.js');

// A browser's event loop in simulated time. late(ms) says how much later
// than due a timer asked for ms fires.
function makeBrowser(late) {
  const b = {now: 1000.25, tasks: [], order: 0, nesting: 0, timers: 0};
  const push = (at, nesting, fn) => b.tasks.push({at, nesting, fn, order: b.order++});
  b.setTimeout = (fn, ms = 0) => {
    const nesting = b.nesting + 1;
    const wait = nesting >= 5 && ms < 4 ? 4 : Math.max(0, ms);
    b.timers++;
    push(b.now + wait + late(ms), nesting, fn);
  };
  b.MessageChannel = class {
    constructor() {
      this.port1 = {onmessage: null};
      this.port2 = {postMessage: () => push(b.now, 0, () => this.port1.onmessage({data: 0}))};
    }
  };
  // Runs tasks in order until none is left or stop() says so.
  b.run = (stop) => {
    while (b.tasks.length && !stop()) {
      b.tasks.sort((x, y) => x.at - y.at || x.order - y.order);
      const task = b.tasks.shift();
      b.now = Math.max(b.now, task.at);
      b.nesting = task.nesting;
      task.fn();
      b.nesting = 0;
    }
  };
  return b;
}

// The library's wait, run in a context whose globals are the simulated
// browser's and emscripten's few runtime calls it uses.
function loadWait(b) {
  const library = {};
  const context = {
    LibraryManager: {library},
    mergeInto: (into, entries) => Object.assign(into, entries),
    performance: {now: () => b.now},
    setTimeout: b.setTimeout,
    MessageChannel: b.MessageChannel,
    safeSetTimeout: (fn, ms) => b.setTimeout(fn, ms),
    runtimeKeepalivePush: () => {},
    runtimeKeepalivePop: () => {},
    Asyncify: {handleSleep: (start) => start(context.wakeUp)},
  };
  vm.createContext(context);
  // emscripten's macros ({{{ }}}) are no JavaScript; the wait has none.
  const source = fs.readFileSync(LIBRARY, 'utf8').replace(/\{\{\{[^}]*\}\}\}/g, '0');
  vm.runInContext(source, context);
  context.kovrinClock = library.$kovrinClock;
  context.kovrinWait = library.$kovrinWait;
  return {context, wait: library.kovrin_web_wait};
}

// Plays frames that each work `work` ms and wait the rest of 16 ms from
// inside the previous frame's wake-up, as the game's frame rule does (it
// asks for 16 ms from the end of the last wait); returns when each wait
// was asked to end and when it ended (the game's clock), and the timers set.
function playFrames(late, {frames = 100, work = 5} = {}) {
  const b = makeBrowser(late);
  const {context, wait} = loadWait(b);
  const asked = [];
  const ended = [];
  const frame = () => {
    const start = Math.floor(b.now);
    b.now += work;
    const ms = ended.length ? ended[ended.length - 1] + 16 - Math.floor(b.now) : 16 - (Math.floor(b.now) - start);
    asked.push(Math.floor(b.now) + ms);
    wait(ms);
  };
  context.wakeUp = () => {
    ended.push(Math.floor(b.now));
    if (ended.length < frames) frame();
  };
  b.setTimeout(frame, 0);
  b.run(() => ended.length >= frames);
  assert.strictEqual(ended.length, frames, 'the waits stopped');
  return {asked, ended, timers: b.timers};
}

const periods = (ended) => ended.slice(1).map((t, i) => t - ended[i]);

// No wait ends before its place in the cadence of waits that end when
// asked: the n-th wait ends no sooner than 16 ms times n after the first
// one was asked to end.
function assertNoneEarly(name, {asked, ended}) {
  ended.forEach((t, n) => {
    assert.ok(t >= asked[0] + 16 * n, `${name}: wait ${n} ended at ${t}, before ${asked[0] + 16 * n}`);
  });
}

test('waits keep the 16 ms cadence whatever the timers are late by, and none ends early', () => {
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (const [name, late] of [
    ['on time', () => 0],
    ['3 ms late', () => 3],            // an older phone
    ['3.5 ms late', () => 3.5],
    ['0 to 6 ms late', () => Math.floor(7 * random())],  // a busy page
    ['0 to 2.9 ms late', () => 2.9 * random()],
  ]) {
    const played = playFrames(late);
    assertNoneEarly(name, played);
    // Once the first waits have shown the frame's length and the timers'
    // lateness, the game loses no more time than the last wait's lateness.
    const lost = played.ended[99] - played.ended[20] - 16 * 79;
    assert.ok(lost <= 7, `${name}: ${lost} ms lost between the 20th and the 100th wait`);
  }
});

test('timers that fire on time take one per wait, and each wait ends when asked', () => {
  const {asked, ended, timers} = playFrames(() => 0);
  assert.deepStrictEqual(ended, asked);
  assert.strictEqual(timers, 101, 'one timer to start and one per wait');
});

test('a stall is not made up by a burst of short frames', () => {
  // The 30th timer fires 100 ms late (a page in the background, a pause of
  // the machine): the frames after it keep at least 8 ms apart, and the
  // game stays that far behind.
  let count = 0;
  const played = playFrames(() => (++count === 30 ? 100 : 0));
  assertNoneEarly('stall', played);
  assert.ok(Math.min(...periods(played.ended)) >= 8, `periods ${periods(played.ended)}`);
  assert.ok(played.ended[99] - played.asked[0] >= 16 * 99 + 90, 'the stall was made up');
});

test('a short wait is not stretched to 4 ms by timers set deep in timer callbacks', () => {
  // Frames that work 14 ms wait 2: that takes 2 ms, not 4.
  const {asked, ended} = playFrames(() => 0, {work: 14});
  assert.deepStrictEqual(ended, asked);
});
