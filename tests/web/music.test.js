// music.test.js - the page's own music decoding (Mix_LoadMUS, Mix_PlayMusic
// and kovrinMusic in src/platform/web/library_kovrin.js) on a simulated
// browser: a clock, timers and message tasks, emscripten's player as far as
// the music uses it, and a stand-in decoder whose every read of samples
// takes a millisecond of the clock. Needs no build and no browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {simPush, simAudioContext, simGlobals, simLibrary, simStep} = require('./helpers.js');

const READ_MS = 1;
const PCM_SHORTS = 4096;
// The longest any test's page may run (its pieces are a few seconds, the
// looping one is heard for five), and the most tasks it may run at one
// moment of its clock.
const QUIET_MS = 60000;
const STILL_TASKS = 100000;

// Pieces by path: interleaved 16-bit samples; `broken` cannot be opened.
function piece(frames, channels = 2) {
  const pcm = new Int16Array(frames * channels);
  for (let i = 0; i < pcm.length; i++) pcm[i] = ((i * 7919) % 65536) - 32768;
  return {channels, rate: 44100, pcm};
}

// files: pieces by path; late: the late files' states by path (package.js'
// kovrinLate), each settled by page.arrive(path, ok).
function makePage(files, late = {}) {
  const b = {now: 0, tasks: [], order: 0, busy: 0, sources: [],
             // The buffers started, in order.
             get started() { return b.sources.map((s) => s.buffer); },
             played: [], halted: [], news: []};
  const push = simPush(b);
  const heap = new Int16Array(PCM_SHORTS);
  const waiting = {};
  let open = null;
  let at = 0;
  const SDL = {
    audios: [null],
    rwops: [],
    channels: Array.from({length: 8}, () => ({volume: 1, audio: null})),
    numChannels: 8,
    mixerFrequency: 44100,
    music: {volume: 1, audio: null},
    // The audio clock runs with the page's.
    audioContext: Object.assign(simAudioContext(b), {
      decodeAudioData: (bytes, done) => push(b.now, () => done({decoded: bytes})),
    }),
    webAudioAvailable: () => true,
  };
  const context = {
    Module: {
      kovrinNews: (what, detail) => b.news.push([what, detail]),
      kovrinLate: {
        missing: () => Object.keys(late).filter((p) => late[p] === 'missing'),
        state: (p) => late[p],
        want: (p, done) => {
          if (late[p] === 'in' || late[p] === 'missing') return done && done(late[p] === 'in');
          late[p] = 'coming';
          (waiting[p] = waiting[p] || []).push(done || (() => {}));
        },
      },
    },
    ABORT: false,
    SDL,
    HEAP16: heap,
    FS: {
      analyzePath: (p) => ({exists: p in files}),
      readFile: (p) => {
        if (!(p in files)) throw new Error('no such file');
        return new Uint8Array(4);
      },
    },
    PATH_FS: {resolve: (p) => p},
    UTF8ToString: (p) => p,
    stringToNewUTF8: (s) => s,
    _free: () => {},
    _SDL_FreeRW: (id) => { SDL.rwops[id] = null; },
    _Mix_PlayChannel: (channel, id) => { b.played.push(SDL.audios[id].source); return channel; },
    _Mix_HaltChannel: (channel) => { b.halted.push(channel); return 0; },
    _kovrin_music_open: (p) => {
      open = files[p] && !files[p].broken ? files[p] : null;
      at = 0;
      return open ? 0 : -1;
    },
    _kovrin_music_channels: () => open.channels,
    _kovrin_music_rate: () => open.rate,
    _kovrin_music_frames: () => open.pcm.length / open.channels,
    _kovrin_music_pcm: () => 0,
    // As libvorbisfile: whole sample frames only.
    _kovrin_music_read: () => {
      b.now += READ_MS;
      b.busy += READ_MS;
      const n = Math.min(PCM_SHORTS - PCM_SHORTS % open.channels, open.pcm.length - at);
      heap.set(open.pcm.subarray(at, at + n));
      at += n;
      return 2 * n;
    },
    _kovrin_music_rewind: () => { at = 0; return 0; },
    _kovrin_music_close: () => { open = null; },
  };
  Object.assign(context, simGlobals(b));
  const {library, halt} = simLibrary(context);
  context.kovrinMusic = library.$kovrinMusic;
  context.kovrinSound = library.$kovrinSound;
  context.kovrinMixer = library.$kovrinMixer;
  b.music = context.kovrinMusic;
  b.load = (p) => library.Mix_LoadMUS.call(context, p);
  b.play = (id, loops = 1) => library.Mix_PlayMusic.call(context, id, loops);
  b.halt = halt;
  b.loadEffect = (p) => {
    SDL.rwops.push({filename: p});
    return library.Mix_LoadWAV_RW.call(context, SDL.rwops.length - 1, 1);
  };
  b.playEffect = (channel, id) => library.Mix_PlayChannelTimed.call(context, channel, id, 0, -1);
  b.SDL = SDL;
  b.arrive = (p, ok) => {
    late[p] = ok ? 'in' : 'missing';
    (waiting[p] || []).forEach((done) => done(ok));
    waiting[p] = [];
  };
  // Buffers started of the stream heard first, in order: [{buffer, when}].
  b.heard = () => b.sources.filter((s) => s.buffer.kovrinStream === b.sources[0].buffer.kovrinStream);
  // Runs the page's tasks until `until` ms (all of them when absent),
  // ending the sources whose time is up as the audio clock passes. A page
  // that never falls quiet, or whose tasks go on without its clock moving
  // (a timer set for now again and again), fails the test rather than
  // holding it for ever.
  b.run = (until = Infinity) => {
    let still = 0;
    let last = b.now;
    for (;;) {
      if (b.now > QUIET_MS) {
        const s = b.music.stream;
        throw new Error(`the page was still busy after ${QUIET_MS / 1000} s of its clock: ` +
                        `${b.sources.filter((x) => !x.ended && !x.stopped).length} buffers playing, ` +
                        `the music ${s ? s.state : 'over'}`);
      }
      still = b.now === last ? still + 1 : 0;
      last = b.now;
      if (still > STILL_TASKS) {
        throw new Error(`the page ran ${STILL_TASKS} tasks at ${b.now} ms without its clock moving ` +
                        `(a timer set for now again and again), the music ${b.music.stream ? b.music.stream.state : 'over'}`);
      }
      if (!simStep(b, until)) break;
    }
    if (until !== Infinity) b.now = Math.max(b.now, until);
  };
  return b;
}

// The stream's samples from the buffers heard (interleaved, as 16-bit).
function samplesOf(sources, channels) {
  const out = [];
  for (const {buffer} of sources) {
    for (let i = 0; i < buffer.length; i++) {
      for (let c = 0; c < channels; c++) out.push(buffer.getChannelData(c)[i] * 32768);
    }
  }
  return out;
}

test('a piece plays as it is decoded, its very samples back to back, a few seconds ahead at most, whatever its channels', () => {
  for (const channels of [2, 1, 3]) {
    const what = `${channels} channels`;
    const a = piece(200000, channels);  // 4.5 s
    const page = makePage({'/a.ogg': a});
    const id = page.load('/a.ogg');
    assert.ok(id > 0, what);
    assert.strictEqual(page.load('/missing.ogg'), 0, what);
    assert.deepStrictEqual(page.started, [], `${what}: decoded before it was played`);

    page.play(id, 1);
    page.run(40);
    // The first buffer is heard within a few milliseconds of the play.
    const first = page.sources[0];
    assert.ok(first && first.when * 1000 <= 20, `${what}: first heard at ${first && first.when * 1000} ms`);
    page.run();
    const heard = page.heard();
    // Back to back on the audio clock, from the first sample to the last.
    let end = heard[0].when;
    let frames = 0;
    for (const s of heard) {
      assert.ok(Math.abs(s.when - end) < 1e-9, `${what}: a buffer starts at ${s.when}, the last ended at ${end}`);
      assert.strictEqual(s.buffer.kovrinAt, frames, what);
      assert.strictEqual(s.buffer.numberOfChannels, channels, what);
      end = s.when + s.buffer.length / 44100;
      frames += s.buffer.length;
    }
    assert.strictEqual(frames, 200000, what);
    const got = samplesOf(heard, channels);
    for (let i = 0; i < a.pcm.length; i++) {
      if (got[i] !== a.pcm[i]) assert.fail(`${what}: sample ${i}: ${got[i]} for ${a.pcm[i]}`);
    }
    // Never more decoded and unheard than the lead and the buffer being filled.
    const most = (page.music.aheadS + 0.5) * 44100 * channels * 4;
    assert.ok(page.music.most <= most, `${what}: ${page.music.most} bytes held`);
    assert.ok(page.music.most < 2 << 20, what);
    // Played once: the music is over, and nothing is held.
    assert.strictEqual(page.SDL.music.audio, null, what);
    assert.strictEqual(page.music.held, 0, what);
  }
});

test('the decoder takes a quarter of the page\'s time at most once half a second is ahead', () => {
  const page = makePage({'/a.ogg': piece(400000)});
  page.play(page.load('/a.ogg'));
  const ahead = () => page.music.stream.next - page.now / 1000;
  while (ahead() < page.music.soonS) page.run(page.now + 1);
  // Then up to the first time it is far enough ahead.
  const from = {now: page.now, busy: page.busy};
  while (page.music.stream.state !== 'ahead') page.run(page.now + 1);
  const now = page.now - from.now;
  const busy = page.busy - from.busy;
  assert.ok(busy > 10, `${busy} ms busy`);
  assert.ok(now >= 3 * busy - 3, `${busy} ms busy in ${now}`);
  assert.ok(now <= 4 * busy + 10, `${busy} ms busy in ${now}`);
});

test('a looping piece goes on from its first sample after its last', () => {
  const a = piece(30000);
  const page = makePage({'/a.ogg': a});
  page.play(page.load('/a.ogg'), -1);
  page.run(5000);  // over four times round
  const got = samplesOf(page.heard(), 2);
  assert.ok(got.length >= 4 * a.pcm.length, `${got.length} samples heard`);
  for (let i = 0; i < got.length; i++) {
    if (got[i] !== a.pcm[i % a.pcm.length]) assert.fail(`sample ${i}: ${got[i]} for ${a.pcm[i % a.pcm.length]}`);
  }
  assert.notStrictEqual(page.SDL.music.audio, null, 'a looping piece stopped');
  page.halt();
  assert.ok(page.sources.every((s) => s.ended || s.stopped), 'halted, a buffer went on');
  assert.strictEqual(page.music.held, 0);
});

test('a piece halted or replaced does not go on; one that cannot be decoded is not heard', () => {
  const cases = [
    {name: 'halted', act: (page, ids) => { page.play(ids.a); page.halt(); }, heard: []},
    {name: 'replaced', act: (page, ids) => { page.play(ids.a); page.play(ids.b); }, heard: ['/b.ogg']},
    {name: 'broken, then another', act: (page, ids) => { page.play(ids.broken); page.play(ids.b); }, heard: ['/b.ogg']},
    {name: 'broken alone', act: (page, ids) => { page.play(ids.broken); }, heard: []},
  ];
  for (const {name, act, heard} of cases) {
    const page = makePage({'/a.ogg': piece(20000), '/b.ogg': piece(5000), '/broken.ogg': {broken: true}});
    const ids = {a: page.load('/a.ogg'), b: page.load('/b.ogg'), broken: page.load('/broken.ogg')};
    act(page, ids);
    page.run();
    assert.deepStrictEqual([...new Set(page.sources.filter((s) => !s.stopped).map((s) => s.buffer.kovrinPiece))],
                           heard, name);
  }
});

test('sounds that come late: music starts once its file is in, an effect is not heard before, one the network never brought is lost alone', () => {
  // A piece played before its file is in starts when it comes; a missing
  // piece is not heard and turns nothing off.
  {
    const page = makePage({'/a.ogg': piece(5000), '/b.ogg': piece(5000)}, {'/a.ogg': 'waiting', '/b.ogg': 'waiting'});
    const a = page.load('/a.ogg');
    const b = page.load('/b.ogg');
    page.play(b);
    page.run(500);
    assert.deepStrictEqual(page.started, [], 'played before its file came');
    page.arrive('/b.ogg', false);
    page.play(a);
    page.run(500);
    assert.deepStrictEqual(page.started, []);
    page.arrive('/a.ogg', true);
    page.run(600);
    assert.ok(page.started.length && page.started.every((buffer) => buffer.kovrinPiece === '/a.ogg'));
    page.play(b);
    page.run();
    assert.ok(page.started.every((buffer) => buffer.kovrinPiece === '/a.ogg'), 'the missing piece was heard');
  }
  // Effects: one not in yet is not heard (its channel falls silent), and
  // is once it has come; one the network never brought is lost alone (the
  // music and the other effects go on, the page told which), one whose
  // bytes came but cannot be decoded turns all sound off, as on the desktop.
  {
    const files = {'/se/a.wav': {}, '/se/b.wav': {}, '/se/c.wav': {}, '/m.ogg': piece(5000)};
    const page = makePage(files, {'/se/a.wav': 'in', '/se/b.wav': 'coming', '/se/c.wav': 'coming', '/se/d.wav': 'coming'});
    const a = page.loadEffect('/se/a.wav');
    const b = page.loadEffect('/se/b.wav');
    const c = page.loadEffect('/se/c.wav');
    const d = page.loadEffect('/se/d.wav');
    assert.ok(a > 0 && b > 0 && c > 0 && d > 0, 'an effect not in yet has a handle');
    assert.strictEqual(page.loadEffect('/se/none.wav'), 0);
    assert.strictEqual(page.playEffect(1, b), 1);
    assert.deepStrictEqual(page.played, [], 'played before its file came');
    assert.deepStrictEqual(page.halted, [1]);
    page.arrive('/se/b.wav', true);
    page.run();
    assert.strictEqual(page.playEffect(2, b), 2);
    assert.strictEqual(page.playEffect(3, a), 3);
    assert.deepStrictEqual(page.played, ['/se/b.wav', '/se/a.wav']);
    const m = page.load('/m.ogg');
    page.play(m);
    page.run(100);
    assert.ok(page.started.length, 'the music did not start');
    page.arrive('/se/c.wav', false);
    assert.deepStrictEqual(page.news, [['sounds-missing', ['/se/c.wav']]]);
    assert.ok(page.SDL.music.audio, 'a lost effect stopped the music');
    assert.strictEqual(page.playEffect(4, c), 4, 'the lost effect\'s channel');
    assert.strictEqual(page.playEffect(5, a), 5);
    assert.deepStrictEqual(page.played, ['/se/b.wav', '/se/a.wav', '/se/a.wav'], 'the lost effect was heard, or the others not');
    // The effect's bytes came but are no sound: all sound off.
    page.arrive('/se/d.wav', true);
    assert.strictEqual(page.SDL.music.audio, null, 'the music went on');
    assert.ok(page.sources.every((s) => s.stopped || s.ended), 'the music went on');
    assert.strictEqual(page.playEffect(6, a), -1);
    const heard = page.started.length;
    page.play(m);
    page.run();
    assert.deepStrictEqual(page.played, ['/se/b.wav', '/se/a.wav', '/se/a.wav'], 'an effect was heard with sound off');
    assert.strictEqual(page.started.length, heard, 'the music was heard with sound off');
  }
  // An effect the network never brought, missing when the game loads it:
  // a handle never heard; a file that is no late file and not there fails
  // the load, as on the desktop (which turns sound off itself).
  {
    const page = makePage({}, {'/se/x.wav': 'missing'});
    const x = page.loadEffect('/se/x.wav');
    assert.ok(x > 0);
    assert.strictEqual(page.playEffect(1, x), 1);
    assert.deepStrictEqual(page.played, []);
    assert.strictEqual(page.loadEffect('/se/y.wav'), 0);
  }
});
