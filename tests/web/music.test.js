// music.test.js - the page's own music decoding (Mix_LoadMUS, Mix_PlayMusic
// and kovrinMusic in src/platform/web/library_kovrin.js) on a simulated
// browser: a clock, timers and message tasks, emscripten's player as far as
// the music uses it, and a stand-in decoder whose every read of samples
// takes a millisecond of the clock. Needs no build and no browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const LIBRARY = path.join(__dirname, '../../src/platform/web/library_kovrin.js');
const READ_MS = 1;
const PCM_SHORTS = 4096;

// Pieces by path: interleaved 16-bit samples; `broken` cannot be opened.
function piece(frames, channels = 2) {
  const pcm = new Int16Array(frames * channels);
  for (let i = 0; i < pcm.length; i++) pcm[i] = ((i * 7919) % 65536) - 32768;
  return {channels, rate: 44100, pcm};
}

function makePage(files) {
  const b = {now: 0, tasks: [], order: 0, busy: 0, started: []};
  const push = (at, fn) => b.tasks.push({at, fn, order: b.order++});
  const heap = new Int16Array(PCM_SHORTS);
  let open = null;
  let at = 0;
  const SDL = {
    audios: [null],
    music: {volume: 1, audio: null},
    audioContext: {
      createBuffer: (channels, length, sampleRate) => {
        const planes = Array.from({length: channels}, () => new Float32Array(length));
        return {numberOfChannels: channels, length, sampleRate, getChannelData: (c) => planes[c]};
      },
    },
    webAudioAvailable: () => true,
    // emscripten's player: a piece not decoded yet starts once it is,
    // unless paused meanwhile.
    playWebAudio: (audio) => {
      const webAudio = audio.resource.webAudio;
      audio.paused = false;
      if (!webAudio.decodedBuffer) {
        webAudio.onDecodeComplete.push(() => { if (!audio.paused) SDL.playWebAudio(audio); });
        return;
      }
      b.started.push(webAudio.decodedBuffer);
    },
    pauseWebAudio: (audio) => { audio.paused = true; },
  };
  const context = {
    LibraryManager: {library: {}},
    mergeInto: (into, entries) => Object.assign(into, entries),
    setTimeout: (fn, ms = 0) => push(b.now + Math.max(0, ms), fn),
    MessageChannel: class {
      constructor() {
        this.port1 = {onmessage: null};
        this.port2 = {postMessage: () => push(b.now, () => this.port1.onmessage({data: 0}))};
      }
    },
    performance: {now: () => b.now},
    Module: {},
    ABORT: false,
    SDL,
    HEAP16: heap,
    FS: {analyzePath: (p) => ({exists: p in files})},
    PATH_FS: {resolve: (p) => p},
    UTF8ToString: (p) => p,
    stringToNewUTF8: (s) => s,
    _free: () => {},
    _kovrin_music_open: (p) => {
      open = files[p] && !files[p].broken ? files[p] : null;
      at = 0;
      return open ? 0 : -1;
    },
    _kovrin_music_channels: () => open.channels,
    _kovrin_music_rate: () => open.rate,
    _kovrin_music_frames: () => open.pcm.length / open.channels,
    _kovrin_music_pcm: () => 0,
    _kovrin_music_read: () => {
      b.now += READ_MS;
      b.busy += READ_MS;
      const n = Math.min(PCM_SHORTS, open.pcm.length - at);
      heap.set(open.pcm.subarray(at, at + n));
      at += n;
      return 2 * n;
    },
    _kovrin_music_close: () => { open = null; },
  };
  context._Mix_HaltMusic = () => {
    if (SDL.music.audio) SDL.music.audio.pause();
    SDL.music.audio = null;
  };
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(LIBRARY, 'utf8').replace(/\{\{\{[^}]*\}\}\}/g, '0'), context);
  const library = context.LibraryManager.library;
  context.kovrinMusic = library.$kovrinMusic;
  b.load = (p) => library.Mix_LoadMUS.call(context, p);
  b.play = (id) => library.Mix_PlayMusic.call(context, id, -1);
  b.halt = context._Mix_HaltMusic;
  b.buffer = (id) => SDL.audios[id].webAudio.decodedBuffer;
  b.run = () => {
    while (b.tasks.length) {
      b.tasks.sort((x, y) => x.at - y.at || x.order - y.order);
      const task = b.tasks.shift();
      b.now = Math.max(b.now, task.at);
      task.fn();
    }
  };
  return b;
}

test('a piece played decodes to its very samples, a few milliseconds at a time, a quarter of the time at most', () => {
  const a = piece(100000);
  const page = makePage({'/a.ogg': a, '/b.ogg': piece(10)});
  const id = page.load('/a.ogg');
  assert.ok(id > 0);
  assert.strictEqual(page.load('/missing.ogg'), 0);
  assert.strictEqual(page.buffer(id), undefined, 'decoded before it was played');

  page.play(id);
  page.run();
  const buffer = page.buffer(id);
  assert.deepStrictEqual(page.started, [buffer]);
  assert.strictEqual(buffer.length, 100000);
  assert.strictEqual(buffer.sampleRate, 44100);
  for (let c = 0; c < 2; c++) {
    const plane = buffer.getChannelData(c);
    for (let i = 0; i < buffer.length; i++) {
      if (plane[i] !== a.pcm[2 * i + c] / 32768) assert.fail(`channel ${c}, sample ${i}: ${plane[i]}`);
    }
  }
  // 49 reads of samples and one that finds the end; the decoder worked a
  // quarter of the time it took at most (rests of three times each slice).
  assert.strictEqual(page.busy, 50 * READ_MS);
  assert.ok(page.now >= 3 * page.busy, `decoded in ${page.now} ms of which ${page.busy} busy`);
  assert.ok(page.now <= 4 * page.busy + 10, `decoded in ${page.now} ms of which ${page.busy} busy`);

  // Played again: at once, not decoded again.
  page.play(id);
  assert.strictEqual(page.started.length, 2);
  assert.strictEqual(page.started[1], buffer);
  page.run();
  assert.strictEqual(page.busy, 50 * READ_MS);
});

test('a piece halted or replaced before it is decoded does not start; one that cannot be decoded is not heard', () => {
  const cases = [
    {name: 'halted', act: (page, ids) => { page.play(ids.a); page.halt(); }, heard: []},
    {name: 'replaced', act: (page, ids) => { page.play(ids.a); page.play(ids.b); }, heard: ['b']},
    {name: 'broken, then another', act: (page, ids) => { page.play(ids.broken); page.play(ids.b); }, heard: ['b']},
    {name: 'broken alone', act: (page, ids) => { page.play(ids.broken); }, heard: []},
  ];
  for (const {name, act, heard} of cases) {
    const page = makePage({'/a.ogg': piece(20000), '/b.ogg': piece(5000), '/broken.ogg': {broken: true}});
    const ids = {a: page.load('/a.ogg'), b: page.load('/b.ogg'), broken: page.load('/broken.ogg')};
    act(page, ids);
    page.run();
    assert.deepStrictEqual(page.started, heard.map((p) => page.buffer(ids[p])), name);
    assert.ok(heard.every((p) => page.buffer(ids[p])), name);
    assert.strictEqual(page.buffer(ids.broken), undefined, name);
  }
});
