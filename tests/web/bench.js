// bench.js - the browser build's pace during play, in headless Chromium
// (Debian's, driven by playwright-core) with the CPU slowed by Chromium's
// own throttling, as on a slower phone. Figures only; scripts/bench-web runs
// it:
//   node tests/web/bench.js PAGE_FOLDER [--quick]
//
// For each slowdown it starts a game on the real clock, plays into the
// stage (no swings), then counts the frames the game presents over a few
// seconds (frames a second, mean and 99th-percentile time between two)
// and takes a CPU profile over a few more, which splits the page's time
// into the game's WebAssembly, presenting (the frame's copy to the canvas),
// idle and everything else the browser does (layout, painting, compositing,
// timers, garbage collection), each per presented frame. The CPU is slowed
// from the start, so the title's piece (which the page decodes itself as
// it plays) is decoded at that pace too: a table gives the time from the
// game's playing it until its first sample is heard (its file fetched
// meanwhile, from this machine), the decoder's own work until then, and
// the most decoded music the page held at once.
//
// Then a first visit on four networks (Chromium's own throttling, the CPU
// at 4x, nothing stored): the time from the navigation until the page
// offers to play, the bytes the server sent until then, the time from the
// tap to the logo's first frame, the title's music after the title for a
// player who taps at once and skips the logo at once (from the game's
// playing the title's piece, with the title's first frame, to its first
// sample at the audio output: its file still on its way, the piece plays
// from its first bytes), and the bytes of the whole visit once the
// game has played into the stage and the page has fetched what it fetches
// for a game (the effects, the title's piece, the worker's own: a longer
// game fetches nothing more, as firstvisit.test.js checks).
//
// Last, a first visit behind three kinds of host (hostVisit below).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');

const RATES = [1, 4, 6];
const CHROMIUM = process.env.KOVRIN_CHROMIUM || '/usr/bin/chromium';

// Frames of the logo and title before the stage (as in browser.script).
const LOGO_FRAMES = 30;
const TITLE_FRAMES = 30;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(page, what, test, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(test);
    if (value) return value;
    if (Date.now() > until) throw new Error(`bench-web: timed out waiting for ${what}`);
    await sleep(20);
  }
}

const framesDone = (page) => page.evaluate(() => Module.kovrinFrames || 0);

// Holds a key for a few of the game's frames, so that it is seen held.
async function press(page, key) {
  const from = await framesDone(page);
  await page.keyboard.down(key);
  await waitFor(page, 'three frames with the key held', `(Module.kovrinFrames || 0) >= ${from + 3}`);
  await page.keyboard.up(key);
}

// Every presented frame notes the time it was finished (the game counts
// its frames through Module.kovrinFrames, library_kovrin.js).
function watchFrames() {
  let frames = Module.kovrinFrames || 0;
  window.frameTimes = [];
  Object.defineProperty(Module, 'kovrinFrames', {
    configurable: true,
    get() { return frames; },
    set(n) {
      frames = n;
      window.frameTimes.push(performance.now());
    },
  });
}

// Time each sample of the profile spent, by the kind of work at its top
// and below. Presenting is the screen's unlock (the copy into the canvas's
// image) and putImageData, wherever they are called from.
const PRESENTING = new Set(['_SDL_UnlockSurface', '_SDL_LockSurface', '_SDL_Flip', 'putImageData']);
function splitProfile(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const kindOf = new Map();
  const kind = (id) => {
    if (kindOf.has(id)) return kindOf.get(id);
    const name = byId.get(id).callFrame.functionName;
    let k;
    if (name === '(idle)') k = 'idle';
    else if (name === '(program)' || name === '(garbage collector)' || name === '(root)') k = 'browser';
    else {
      // The innermost frame decides between the game and presenting;
      // JavaScript that is neither (event handlers, timers) is the browser's.
      k = 'browser';
      for (let at = id; at !== undefined; at = parent.get(at)) {
        const frame = byId.get(at).callFrame;
        if (PRESENTING.has(frame.functionName)) { k = 'presenting'; break; }
        if (frame.url.startsWith('wasm://') || frame.url.endsWith('.wasm')) { k = 'game'; break; }
      }
    }
    kindOf.set(id, k);
    return k;
  };
  const ms = {game: 0, presenting: 0, idle: 0, browser: 0};
  for (let i = 0; i < profile.samples.length; i++) ms[kind(profile.samples[i])] += profile.timeDeltas[i] / 1000;
  return ms;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function measure(browser, base, rate, seconds) {
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(base);
  await waitFor(page, '"Click to play"', () => document.getElementById('message').textContent === 'Click to play');
  await page.evaluate(watchFrames);
  await page.evaluate(() => {
    Module.kovrinOnMusic = (piece) => {
      window.musicDecoded = {ok: piece.ok, ms: piece.ms, fileMs: piece.fileMs, busyMs: piece.busyMs,
                             at: performance.now()};
    };
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', {rate});
  await page.click('#overlay');

  // Logo, title, new game: the stage runs from here on for sixty seconds.
  await waitFor(page, 'the logo', `(Module.kovrinFrames || 0) >= ${LOGO_FRAMES}`);
  await press(page, 'z');
  const title = await framesDone(page);
  await waitFor(page, 'the title', `(Module.kovrinFrames || 0) >= ${title + TITLE_FRAMES}`);
  await press(page, 'z');
  const music = await waitFor(page, 'the title\'s music', () => window.musicDecoded);
  if (!music.ok) throw new Error(`bench-web: the page could not decode the title's music at ${rate}x`);
  await sleep(1000);

  // Frames over the first stretch.
  await page.evaluate(() => { window.frameTimes = []; });
  await sleep(seconds.count * 1000);
  const times = await page.evaluate(() => window.frameTimes.slice());

  // Where the time goes over the second.
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', {interval: 200});
  const before = await framesDone(page);
  await cdp.send('Profiler.start');
  await sleep(seconds.profile * 1000);
  const {profile} = await cdp.send('Profiler.stop');
  const profiled = (await framesDone(page)) - before;
  const mostHeld = await page.evaluate(() => Module.kovrinMusicMost || 0);
  await context.close();
  if (errors.length) throw new Error(`bench-web: the page failed at ${rate}x: ${errors.join('; ')}`);

  const periods = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const span = times[times.length - 1] - times[0];
  const ms = splitProfile(profile);
  const per = (x) => x / Math.max(1, profiled);
  return {
    rate,
    fps: (1000 * periods.length) / span,
    mean: span / periods.length,
    p99: percentile(periods, 99),
    game: per(ms.game),
    presenting: per(ms.presenting),
    idle: per(ms.idle),
    browser: per(ms.browser),
    musicMs: music.ms,
    musicFileMs: music.fileMs,
    musicBusyMs: music.busyMs,
    mostHeld,
  };
}

// The networks of a first visit: Chromium's throttling (latency ms,
// throughput bits a second).
const NETWORKS = [
  {name: 'none', latency: 0, bits: 0},
  {name: '4G (9 Mbit/s, 170 ms)', latency: 170, bits: 9e6},
  {name: 'Lighthouse\'s mobile (1.6 Mbit/s, 150 ms)', latency: 150, bits: 1.6e6},
  {name: '3G (1.5 Mbit/s, 560 ms)', latency: 560, bits: 1.5e6},
];

// For addInitScript: window.readyAt, when the page first offers to play,
// on the page's clock (from the navigation).
const markReady = () => {
  new MutationObserver(() => {
    const m = document.getElementById('message');
    if (!window.readyAt && m && /to play$/.test(m.textContent)) window.readyAt = performance.now();
  }).observe(document, {subtree: true, childList: true, characterData: true});
};

// Until everything the game has asked for is in and the worker keeps the
// page, and what it sends on its own after.
async function settled(page) {
  await waitFor(page, 'the sounds', () => {
    const late = Module.kovrinLate;
    return late && ['/sound/bgm/02.ogg', '/sound/se/hit1.wav'].every((p) => late.state(p) === 'in');
  }, 120);
  await waitFor(page, 'the worker', async () => !!(navigator.serviceWorker && navigator.serviceWorker.controller), 120);
  await sleep(2000);
}

async function firstVisit(browser, folder, net) {
  const server = await serve(folder);
  const sockets = new Set();
  server.on('connection', (socket) => sockets.add(socket));
  const sent = () => [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0);
  // The bytes sent before the first late file is asked for, which the page
  // does once it offers to play.
  let before = null;
  server.on('request', (req) => {
    if (before === null && /kovrin-[sz]-/.test(req.url)) before = sent();
  });
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  try {
    const page = await context.newPage();
    // When the page first offers to play, and when the tap comes.
    await page.addInitScript(markReady);
    await page.addInitScript(() => {
      addEventListener('pointerdown', () => { window.tapAt = window.tapAt || performance.now(); }, true);
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', {cacheDisabled: false});
    if (net.bits) {
      await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: net.latency,
        downloadThroughput: net.bits / 8, uploadThroughput: net.bits / 8});
    }
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    await page.goto(`http://127.0.0.1:${server.address().port}/`, {waitUntil: 'commit'});
    const ready = await waitFor(page, '"Click to play"', () => window.readyAt, 120);
    // The game's first frame (library_kovrin.js tells the page of each),
    // and the title's piece once its first sample is started.
    await page.evaluate(() => {
      Module.kovrinOnMusic = (piece) => {
        if (/\/02\.ogg$/.test(piece.path) && !window.titleMusic) window.titleMusic = piece;
      };
      const onFrame = Module.kovrinOnFrame;
      Module.kovrinOnFrame = function () {
        Module.kovrinOnFrame = onFrame;
        window.firstFrameAt = performance.now();
        if (onFrame) onFrame.apply(this, arguments);
      };
    });
    await page.click('#overlay');
    const logo = await waitFor(page, 'the logo', () => window.firstFrameAt, 120);
    const tap = await page.evaluate(() => window.tapAt);
    // The logo skipped at once.
    await waitFor(page, 'the logo', '(Module.kovrinFrames || 0) >= 2', 120);
    await press(page, 'z');
    const title = await framesDone(page);
    await waitFor(page, 'the title', `(Module.kovrinFrames || 0) >= ${title + TITLE_FRAMES}`, 120);
    const music = await waitFor(page, 'the title\'s music', () => window.titleMusic, 120);
    await press(page, 'z');
    await settled(page);
    return {name: net.name, readyMs: ready, before, logoMs: logo - tap, musicMs: music.ok ? music.ms : NaN,
            visit: sent()};
  } finally {
    await context.close();
    server.close();
  }
}

// A first visit on Lighthouse's mobile network at CPU 4x, behind a
// stand-in host (helpers.js' standInHost) of each kind: everything
// gzipped (web/serve.js), HTML alone (as a stock nginx), and no-store on
// every answer. A player who taps at once and skips the logo: the time to
// "Tap to play", the bytes before it, the bytes of the visit with a game,
// and the title's music: from the title playing it to its first sample
// (library_kovrin.js' kovrinOnMusic).
const HOSTS = [
  {name: 'everything compressed (web/serve.js)', kind: 'all'},
  {name: 'HTML alone compressed (as a stock nginx)', kind: 'html'},
  {name: 'Cache-Control: no-store on every answer', kind: 'no-store'},
];
async function hostVisit(browser, folder, kind) {
  const {standInHost} = require('./helpers.js');
  const host = await standInHost(folder, {kind});
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  try {
    const page = await context.newPage();
    await page.addInitScript(markReady);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 150,
      downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8});
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    await page.goto(host.base, {waitUntil: 'commit'});
    const ready = await waitFor(page, '"Click to play"', () => window.readyAt, 120);
    await page.evaluate(() => {
      Module.kovrinOnMusic = (piece) => { if (!window.titleMusic) window.titleMusic = piece; };
    });
    await page.click('#overlay');
    await waitFor(page, 'the logo', '(Module.kovrinFrames || 0) >= 2', 120);
    await press(page, 'z');
    const music = await waitFor(page, 'the title\'s music', () => window.titleMusic, 120);
    await settled(page);
    const sound = host.log.find((r) => /^kovrin-[sz]-/.test(r.name));
    return {readyMs: ready, before: sound ? sound.sent : host.sent(), visit: host.sent(), musicMs: music.ok ? music.ms : NaN};
  } finally {
    await context.close();
    host.close();
  }
}

async function main() {
  const args = process.argv.slice(2);
  const quick = args.includes('--quick');
  const folder = args.find((a) => !a.startsWith('--'));
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node tests/web/bench.js PAGE_FOLDER [--quick]  (scripts/bench-web builds the page)');
    process.exit(2);
  }
  const seconds = quick ? {count: 4, profile: 2} : {count: 15, profile: 5};
  const server = await serve(folder);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  try {
    const rows = [];
    for (const rate of RATES) rows.push(await measure(browser, base, rate, seconds));
    const f = (x, digits = 2) => x.toFixed(digits);
    console.log(`The browser build during play, headless Chromium, ${seconds.count} s counted and ` +
                `${seconds.profile} s profiled per row; ms per presented frame:`);
    console.log('');
    console.log('| CPU | frames/s | mean period ms | p99 period ms | game | presenting | idle | browser |');
    console.log('|---|---:|---:|---:|---:|---:|---:|---:|');
    for (const r of rows) {
      console.log(`| ${r.rate}x | ${f(r.fps, 1)} | ${f(r.mean)} | ${f(r.p99)} | ${f(r.game)} | ` +
                  `${f(r.presenting)} | ${f(r.idle)} | ${f(r.browser)} |`);
    }
    console.log('');
    console.log('The title\'s piece (sound/bgm/02.ogg, 29 s), decoded by the page as it plays: from the game ' +
                'playing it to its first sample at the audio output, of which its file\'s fetch, the decoder\'s ' +
                'own work until then, and the most decoded music held at once:');
    console.log('');
    console.log('| CPU | first sample ms | of which the file ms | decoder\'s work ms | held at most MB |');
    console.log('|---|---:|---:|---:|---:|');
    for (const r of rows) {
      console.log(`| ${r.rate}x | ${f(r.musicMs, 0)} | ${f(r.musicFileMs, 0)} | ${f(r.musicBusyMs, 1)} | ` +
                  `${f(r.mostHeld / 1e6)} |`);
    }
    const visits = [];
    for (const net of NETWORKS) visits.push(await firstVisit(browser, folder, net));
    console.log('');
    console.log('A first visit, nothing stored, the page served gzipped, CPU 4x: until the page offers to play, ' +
                'the bytes sent by then, from the tap to the logo\'s first frame, the title\'s music after the ' +
                'title for a player who taps and skips the logo at once, and the bytes of the visit with a game:');
    console.log('');
    console.log('| network | "Tap to play" s | on the wire before it MB | tap to the logo ms | ' +
                'the title\'s music after the title s | a first visit with a game MB |');
    console.log('|---|---:|---:|---:|---:|---:|');
    for (const v of visits) {
      console.log(`| ${v.name} | ${f(v.readyMs / 1000)} | ${f(v.before / 1e6, 3)} | ${f(v.logoMs, 0)} | ` +
                  `${f(v.musicMs / 1000)} | ${f(v.visit / 1e6, 3)} |`);
    }
    console.log('');
    console.log('A first visit behind three kinds of host, Lighthouse\'s mobile network (1.6 Mbit/s, 150 ms), ' +
                'CPU 4x, nothing stored, a player who taps at once and skips the logo: until the page offers ' +
                'to play, the bytes sent by then, the bytes of the visit with a game, and from the title ' +
                'playing its music to its first sample:');
    console.log('');
    console.log('| host | "Tap to play" s | on the wire before it MB | a visit with one game MB | the title\'s music ms |');
    console.log('|---|---:|---:|---:|---:|');
    for (const h of HOSTS) {
      const v = await hostVisit(browser, folder, h.kind);
      console.log(`| ${h.name} | ${f(v.readyMs / 1000)} | ${f(v.before / 1e6, 3)} | ${f(v.visit / 1e6, 3)} | ` +
                  `${f(v.musicMs, 0)} |`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
