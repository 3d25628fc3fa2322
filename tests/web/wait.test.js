// wait.test.js - the frame's wait of the browser build (kovrin_web_wait in
// src/platform/web/library_kovrin.js) on a simulated browser: a clock, timers
// that fire as late as the case says, Chromium's rule that stretches a timer
// shorter than 4 ms to 4 ms when it is set by a timer's callback 5 or more
// deep, and message tasks. Each wait must end once the game's clock
// (Date.now, whole milliseconds) has moved on by the milliseconds asked,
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
    Date: {now: () => Math.floor(b.now)},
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
  context.kovrinWait = library.$kovrinWait;
  return {context, wait: library.kovrin_web_wait};
}

// Plays frames that each work `work` ms and wait the rest of 16 ms from
// inside the previous frame's wake-up, as the game does; returns for each
// wait how many whole milliseconds after its end it ended.
function playFrames(late, {frames = 40, work = 5} = {}) {
  const b = makeBrowser(late);
  const {context, wait} = loadWait(b);
  const lateness = [];
  let done = 0;
  let end = 0;
  const frame = () => {
    b.now += work;
    const ms = 16 - work;
    end = Math.floor(b.now) + ms;
    wait(ms);
  };
  context.wakeUp = () => {
    const at = Math.floor(b.now);
    assert.ok(at >= end, `a wait ended at ${at}, before its end ${end}`);
    lateness.push(at - end);
    if (++done < frames) frame();
  };
  b.setTimeout(frame, 0);
  b.run(() => done >= frames);
  assert.strictEqual(done, frames, 'the waits stopped');
  return {lateness, timers: b.timers};
}

const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;

test('each wait ends once the clock has moved on by what was asked, never before', () => {
  // Timers that fire on time, late by a steady 3 ms (an older phone), and
  // late by anything from 0 to 6 ms (a busy page): once the lateness has
  // been seen, the waits end with the millisecond they asked for.
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (const [name, late, settled] of [
    ['on time', () => 0, 0],
    ['3 ms late', () => 3, 0],
    ['3.5 ms late', () => 3.5, 1],
    ['0 to 6 ms late', () => Math.floor(7 * random()), null],
  ]) {
    const {lateness} = playFrames(late);
    if (settled !== null) {
      assert.ok(lateness.slice(10).every((l) => l <= settled), `${name}: waits ended late by ${lateness}`);
    }
  }
});

test('aiming early helps where timers are late by a steady amount', () => {
  const {lateness} = playFrames(() => 3);
  assert.ok(mean(lateness.slice(10)) < 1, `3 ms late timers still end waits late by ${lateness}`);
  // On time timers need no second one.
  const onTime = playFrames(() => 0, {frames: 40});
  assert.strictEqual(onTime.timers, 41, 'waits with timers on time took more than one timer each');
});

test('a short wait is not stretched to 4 ms by timers set deep in timer callbacks', () => {
  // A frame that worked 14 ms waits 2: that takes 2 ms, not 4.
  const {lateness} = playFrames(() => 0, {work: 14});
  assert.deepStrictEqual([...new Set(lateness)], [0]);
});
