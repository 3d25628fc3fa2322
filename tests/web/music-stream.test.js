// music-stream.test.js - a piece of music played while its file is still
// arriving (kovrinMusic in src/platform/web/library_kovrin.js, fed by
// Module.kovrinLate.chunks): on a simulated browser (a clock, timers,
// message tasks, the audio clock) with a stand-in decoder that has samples
// for the bytes that have come, and a stand-in loader whose bytes the test
// hands over, slowly, held, cut short. Needs no build and no browser; the
// real decoder's reading of arriving bytes is music_stream_test.cpp's.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {simAudioContext, simGlobals, simLibrary, simStep} = require('./helpers.js');

const PCM_SHORTS = 4096;
const PCM_BYTES = 2 * PCM_SHORTS;
const RATE = 44100;

// A stereo piece of `seconds`, its file `size` bytes, the first `headers`
// of them the headers: the samples of a part of the file are decodable once
// that part is in.
function piece(seconds, size = 200000, headers = 4000) {
  const frames = Math.round(seconds * RATE);
  const pcm = new Int16Array(frames * 2);
  for (let i = 0; i < pcm.length; i++) pcm[i] = ((i * 7919) % 65536) - 32768;
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31) % 251;
  bytes.set([0x4f, 0x67, 0x67, 0x53]);  // 'OggS', where every Ogg file starts
  return {frames, pcm, bytes, headers};
}

function makePage(file) {
  const b = {now: 0, tasks: [], order: 0, sources: [], reads: 0, takers: [], sent: 0, wanted: [], replays: true};
  const memory = new ArrayBuffer(PCM_BYTES + file.bytes.length);
  const heap8 = new Uint8Array(memory);
  const heap16 = new Int16Array(memory);
  let state = 'waiting';
  // The stand-in decoder: what the bytes fed so far hold.
  const dec = {have: 0, whole: false, open: false, at: 0};
  const decodable = () => (dec.whole ? file.frames :
    Math.floor(Math.max(0, dec.have - file.headers) * file.frames / (file.bytes.length - file.headers)));
  const SDL = {
    audios: [null],
    channels: [],
    numChannels: 0,
    music: {volume: 1, audio: null},
    audioContext: simAudioContext(b),
    webAudioAvailable: () => true,
  };
  const context = {
    Module: {
      kovrinLate: {
        state: () => state,
        want: (p, done) => { b.wanted.push(done); },
        // Each taker is handed what has come at once, then the rest.
        chunks: (p, take, done) => {
          assert.strictEqual(p, '/bgm/title.ogg');
          if (state === 'waiting') state = 'coming';
          const taker = {take, done};
          b.takers.push(taker);
          if (b.sent && b.replays) take(file.bytes.slice(0, b.sent), 0);
        },
      },
    },
    ABORT: false,
    SDL,
    HEAP16: heap16,
    HEAPU8: heap8,
    FS: {analyzePath: () => ({exists: false})},
    PATH_FS: {resolve: (p) => p},
    UTF8ToString: (p) => p,
    stringToNewUTF8: (s) => s,
    _free: () => {},
    _kovrin_music_open: () => {
      assert.strictEqual(state, 'in', 'the piece was read from a file not in yet');
      Object.assign(dec, {have: file.bytes.length, whole: true, open: true, at: 0, file: true});
      return 0;
    },
    _kovrin_music_stream: () => Object.assign(dec, {have: 0, whole: false, open: false, at: 0, file: false}),
    _kovrin_music_room: () => PCM_BYTES + dec.have,
    _kovrin_music_feed: (n, whole) => {
      dec.have += n;
      dec.whole = dec.whole || !!whole;
      if (dec.open) return 0;
      dec.open = dec.have >= file.headers;
      return dec.open ? 0 : dec.whole ? -1 : 1;
    },
    _kovrin_music_channels: () => 2,
    _kovrin_music_rate: () => RATE,
    _kovrin_music_frames: () => (dec.file ? file.frames : 0),  // a stream's length is on its last page
    _kovrin_music_pcm: () => 0,
    _kovrin_music_read: () => {
      b.now += 0.2;
      b.reads++;
      const n = Math.min(PCM_SHORTS / 2, decodable() - dec.at);
      if (n <= 0) return dec.whole ? 0 : -1;
      heap16.set(file.pcm.subarray(2 * dec.at, 2 * (dec.at + n)));
      dec.at += n;
      return 4 * n;
    },
    _kovrin_music_rewind: () => {
      if (!dec.whole) return -1;
      dec.at = 0;
      return 0;
    },
    _kovrin_music_close: () => { dec.open = false; },
  };
  Object.assign(context, simGlobals(b));
  const {library, halt} = simLibrary(context);
  context.kovrinMusic = library.$kovrinMusic;
  context.kovrinSound = library.$kovrinSound;
  b.music = context.kovrinMusic;
  b.SDL = SDL;
  b.dec = dec;
  b.memory = heap8;
  b.load = () => library.Mix_LoadMUS.call(context, '/bgm/title.ogg');
  b.play = (id, loops = 1) => library.Mix_PlayMusic.call(context, id, loops);
  b.halt = halt;
  // The loader: the next n bytes to every taker (from `at`, bytes they may
  // have had: a fetch begun again), then, at the end, the check.
  b.send = (n, at = b.sent) => {
    const end = Math.min(file.bytes.length, at + n);
    for (const t of b.takers) t.take(file.bytes.slice(at, end), b.replays ? at : undefined);
    b.sent = Math.max(b.sent, end);
  };
  b.finish = (ok) => {
    state = ok ? 'in' : 'missing';
    for (const t of b.takers) t.done(ok);
    for (const done of b.wanted) done(ok);
  };
  b.run = (until) => {
    while (simStep(b, until)) {
      // Each frame of the game (every 16 ms) looks at the audio clock.
      if (!b.tasks.some((t) => t.frame)) {
        const t = {at: b.now + 16, order: b.order++, frame: true, fn: () => b.music.tick()};
        b.tasks.push(t);
      }
    }
    b.now = Math.max(b.now, until);
  };
  // The buffers of the stream heard first: the samples in the order heard
  // (interleaved 16-bit), and where each started against the last's end.
  b.heard = () => {
    const mine = b.sources.filter((s) => s.buffer.kovrinStream === b.sources[0].buffer.kovrinStream);
    const samples = [];
    let at = 0;
    let end = -1;
    let gaps = 0;
    for (const s of mine) {
      assert.strictEqual(s.buffer.kovrinAt, at, 'a buffer does not go on where the last ended');
      if (end >= 0) {
        assert.ok(s.when >= end - 1e-9, `a buffer starts at ${s.when} s, before the last ends (${end} s)`);
        if (s.when > end + 1e-9) gaps++;
      }
      end = s.when + s.buffer.length / RATE;
      at += s.buffer.length;
      for (let i = 0; i < s.buffer.length; i++) {
        samples.push(s.buffer.getChannelData(0)[i] * 32768, s.buffer.getChannelData(1)[i] * 32768);
      }
    }
    return {samples, gaps, end};
  };
  return b;
}

function assertThePiece(samples, file, passes = 1) {
  assert.strictEqual(samples.length, passes * file.pcm.length, 'not the whole piece, once');
  for (let i = 0; i < samples.length; i++) {
    const want = file.pcm[i % file.pcm.length];
    if (samples[i] !== want) assert.fail(`sample ${i}: ${samples[i]} for ${want}`);
  }
}

test('a piece whose bytes come slower than it plays starts from its first bytes, waits where they run out, and loses no sample', () => {
  // 4 s of music whose file takes 8 s to come, in chunks of 4 kB; then
  // twice as fast as it plays (never waits); then the file held for 3 s
  // after its first quarter.
  const cases = [
    {name: 'slow', deliver: (page) => { for (let t = 0; page.sent < 200000; t += 160) { page.run(t); page.send(4000); } }},
    {name: 'in time', deliver: (page) => { for (let t = 0; page.sent < 200000; t += 40) { page.run(t); page.send(4000); } }},
    {name: 'held', deliver: (page) => {
      page.send(54000);
      page.run(3000);
      assert.ok(page.music.stream.state === 'dry', `held, the decoder is ${page.music.stream.state}`);
      const reads = page.reads;
      page.run(6000);
      assert.strictEqual(page.reads, reads, 'the decoder kept trying while the bytes were held');
      page.send(200000);
    }},
  ];
  for (const {name, deliver} of cases) {
    const file = piece(4);
    const page = makePage(file);
    page.play(page.load());
    page.run(50);
    assert.strictEqual(page.sources.length, 0, `${name}: heard before a byte came`);
    deliver(page);
    const before = page.heard();
    assert.ok(before.samples.length > 0, `${name}: nothing heard before the file was whole`);
    page.run(page.now + 100);
    page.finish(true);
    page.run(page.now + 20000);
    const {samples, gaps} = page.heard();
    assertThePiece(samples, file);
    if (name === 'in time') assert.strictEqual(gaps, 0, `${name}: the music stopped ${gaps} times`);
    else assert.ok(gaps > 0, `${name}: never waited`);
    // The bytes the decoder had are the file's, each once, in order.
    assert.deepStrictEqual(page.memory.subarray(PCM_BYTES, PCM_BYTES + page.dec.have), file.bytes, name);
    // Played once, the piece is over; its length is known for what comes after.
    assert.strictEqual(page.SDL.music.audio, null, `${name}: the music did not end`);
    assert.strictEqual(page.SDL.audios[1].kovrinMusic.frames, file.frames, name);
  }
});

test('a piece heard as it arrives: looped once whole, played again from its start, a fetch begun again, a file that fails its check', () => {
  // Looping: on from its first sample once its last has played.
  {
    const file = piece(1);
    const page = makePage(file);
    page.play(page.load(), -1);
    page.send(200000);
    page.finish(true);
    page.run(3500);
    const {samples} = page.heard();
    assertThePiece(samples.slice(0, 3 * file.pcm.length), file, 3);
  }
  // Halted and played again while its bytes still come: from its first
  // sample, with every byte that came before.
  {
    const file = piece(2);
    const page = makePage(file);
    const id = page.load();
    page.play(id);
    page.send(60000);
    page.run(200);
    page.halt();
    page.run(400);
    page.play(id);
    page.send(200000);
    page.finish(true);
    page.run(5000);
    const second = page.sources.filter((s) => s.buffer.kovrinStream === 2);
    assert.ok(second.length && second[0].buffer.kovrinAt === 0);
    let frames = 0;
    for (const s of second) {
      assert.strictEqual(s.buffer.kovrinAt, frames);
      frames += s.buffer.length;
    }
    assert.strictEqual(frames, file.frames);
    assert.deepStrictEqual(page.memory.subarray(PCM_BYTES, PCM_BYTES + page.dec.have), file.bytes);
  }
  // A fetch begun again from the start hands over bytes the decoder has
  // had: passed over.
  {
    const file = piece(2);
    const page = makePage(file);
    page.play(page.load());
    page.send(70000);
    page.run(300);
    page.send(100000, 0);
    page.send(200000);
    page.finish(true);
    page.run(5000);
    assertThePiece(page.heard().samples, file);
    assert.deepStrictEqual(page.memory.subarray(PCM_BYTES, PCM_BYTES + page.dec.have), file.bytes);
  }
  // A loader that hands over only what comes after the call, the piece's
  // first bytes missed: it waits for the whole file and plays from its
  // first sample.
  {
    const file = piece(2);
    const page = makePage(file);
    page.send(30000);
    page.replays = false;
    page.play(page.load());
    page.run(200);
    page.send(200000);
    page.run(400);
    assert.strictEqual(page.sources.length, 0, 'decoded from the middle of its file');
    page.finish(true);
    page.run(5000);
    assertThePiece(page.heard().samples, file);
  }
  // Bytes that fail the file's check: the piece stops and is not heard
  // again, as a missing one.
  {
    const file = piece(4);
    const page = makePage(file);
    const id = page.load();
    page.play(id);
    page.send(200000);
    page.run(500);
    assert.ok(page.sources.length > 0);
    page.finish(false);
    assert.ok(page.sources.every((s) => s.stopped || s.ended), 'the piece went on');
    assert.strictEqual(page.SDL.music.audio, null);
    const heard = page.sources.length;
    page.play(id);
    page.run(3000);
    assert.strictEqual(page.sources.length, heard, 'a piece that failed its check was heard');
  }
});
