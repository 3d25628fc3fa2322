// firstvisit.test.js - what a first visit costs, on the wire: before the
// page offers to play the server has sent the program and the pictures
// only; the sounds come after (late files: the effects and the title's
// piece at once, any other piece of music the first time the game plays
// it), so a first visit with a game
// costs at most 1.0 MB in all, the worker's own fetches and the icons
// included, the pieces the game never plays are never fetched, and each
// file is sent once. Sounds played before their bytes are in: the music
// starts once they are, an effect is not heard that time, and an effect
// the network never brings is lost alone: the rest of the sound plays on.
// After that visit the page plays offline, sounds and all.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, CHROMIUM, prepare, waitForStart, workerOf, offlineReady, readScript, clickAndPlay, play,
       waitForEnd, heard, advance, sleep, assertSameFrame, packageOf, filesOf, notice} = require('./helpers.js');

const LIMIT = 1000000;

// The package's list of late files, each with the name the page fetches
// it by (its packed copy where there is one).
function lateFiles() {
  const list = filesOf(PAGE_DIR);
  return packageOf(PAGE_DIR).late.map((f) => ({...f, fetched: list[f.name] ? list[f.name].packed.name : f.name}));
}
const SOUND = /^kovrin-[sz]-[0-9a-f]+\.data$/;

// A page served by serve.js on a fresh browser, every byte the server
// writes counted (headers and all) with each request's path; the late
// files held back until `release()`, or answered 404 where `missing` says.
async function visit(t, {missing = []} = {}) {
  const server = await serve(PAGE_DIR);
  const sockets = new Set();
  server.on('connection', (socket) => sockets.add(socket));
  const sent = () => [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0);
  const requested = [];
  // The server holds the late files back (a route in the browser would
  // turn its HTTP cache off, which the worker takes the page's files from).
  /** @type {(value?: any) => void} */
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const [answer] = server.listeners('request');
  server.removeAllListeners('request');
  server.on('request', async (req, res) => {
    const name = req.url.replace(/^\//, '');
    requested.push(name);
    if (!SOUND.test(name)) return answer(req, res);
    await gate;
    if (!missing.includes(name)) return answer(req, res);
    res.writeHead(404);
    res.end();
  });
  const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  t.after(async () => { await browser.close(); server.close(); });
  const context = await browser.newContext();
  const page = await prepare(await context.newPage());
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await waitForStart(page);
  return {page, sent, requested: requested, release};
}

const size = (name) => fs.statSync(path.join(PAGE_DIR, name)).size;
const lateOf = (file) => lateFiles().find((f) => f.path === file).fetched;
const musicStarted = (page, file) => page.evaluate(
    (f) => window.startedSounds.some((b) => b && b.kovrinPiece && b.kovrinPiece.endsWith(f)), file);

test('a first visit with a game: the program and pictures before play, the sounds it plays after, 1.0 MB in all', async (t) => {
  const {page, sent, requested, release} = await visit(t);
  // Before the page offers to play: the page, the program and the pictures.
  // (The worker, registered by then, and the icons may come too.)
  const first = ['', ...workerOf(PAGE_DIR).files.filter((f) => /^kovrin/.test(f))];
  const pageFiles = ['sw.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
  const before = sent();
  const answered = requested.filter((r) => !SOUND.test(r));
  assert.deepStrictEqual(answered.filter((r) => first.includes(r)).sort(), first.slice().sort());
  assert.deepStrictEqual(answered.filter((r) => !first.includes(r) && !pageFiles.includes(r)), [],
                         'fetched before the page offered to play');
  const firstBytes = answered.map((r) => r || 'index.html').reduce((sum, f) => sum + size(f), 0);
  assert.ok(before < firstBytes + 8192, `${before} bytes sent before "Tap to play" for ${firstBytes} bytes of ${answered.join(' ')}`);
  t.diagnostic(`before play: ${before} bytes (${answered.join(' ')})`);

  // The game: the logo, the title and its music, a scored hit, back.
  release();
  const steps = readScript('browser');
  await clickAndPlay(page, steps);
  assert.ok(await heard(page, '/se/hit1.wav'), 'the hit was not heard');
  assert.ok(await musicStarted(page, '/sound/bgm/02.ogg'), 'the title\'s music did not start');
  await waitForEnd(page);
  await offlineReady(page);
  await sleep(500);  // the icons, should the browser fetch them

  const late = lateFiles();
  const needed = new Set(late.filter((f) => f.early || f.path === '/sound/bgm/02.ogg').map((f) => f.fetched));
  const fetchedLate = requested.filter((r) => SOUND.test(r));
  assert.deepStrictEqual(fetchedLate.slice().sort(), [...needed].sort(),
                         'the late files fetched are not the effects and the title\'s piece, each once');
  // (The icons are the browser's, which asks for them when it likes.)
  const asked = requested.filter((r) => !/^icon-/.test(r));
  assert.strictEqual(new Set(asked).size, asked.length, `a file fetched twice: ${requested.join(' ')}`);
  const bytes = sent();
  t.diagnostic(`a first visit with a game: ${bytes} bytes on the wire; requests: ${requested.join(' ')}`);
  assert.ok(bytes <= LIMIT, `the server sent ${bytes} bytes`);

  // The worker keeps every file of the page's first load.
  const {files} = workerOf(PAGE_DIR);
  const kept = await page.evaluate(async (names) => {
    const cache = await caches.open((await caches.keys())[0]);
    return Promise.all(names.map(async (n) => !!(await cache.match(n))));
  }, files);
  assert.deepStrictEqual(kept, files.map(() => true), 'the worker did not keep every file');
  // And every late file the game needed, none other (not the browser's
  // HTTP cache alone, which a browser may empty).
  const keptLate = await page.evaluate(async (names) => {
    const cache = await caches.open((await caches.keys())[0]);
    return (await Promise.all(names.map(async (n) => (await cache.match(n)) ? n : null))).filter((n) => n);
  }, late.map((f) => f.fetched));
  assert.deepStrictEqual(keptLate.sort(), [...needed].sort(), 'the worker did not keep the late files the game needed');
  assert.deepStrictEqual(page.errors, []);

  // Offline, the next visit plays a game as the first did: its frames, the
  // effects and the music, all from what the worker kept (the late files
  // the game needed among them; those it never needed are missing).
  const sentBefore = sent();
  await page.context().setOffline(true);
  await page.reload();
  await waitForStart(page);
  const shots = await clickAndPlay(page, steps);
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);
  assert.ok(await heard(page, '/se/hit1.wav'), 'offline, the hit was not heard');
  assert.ok(await musicStarted(page, '/sound/bgm/02.ogg'), 'offline, the title\'s music did not start');
  assert.strictEqual(sent(), sentBefore, 'offline, the server was asked');
  assert.deepStrictEqual(page.errors, []);
});

test('sounds played before their bytes are in: the music starts once they are', async (t) => {
  const {page, release} = await visit(t);
  const steps = readScript('browser');
  // The logo and the title, which plays its piece: nothing heard yet.
  const title = steps.filter((step) => step.polls <= 51);
  await clickAndPlay(page, title);
  assert.ok(!(await musicStarted(page, '/sound/bgm/02.ogg')), 'the music was heard before its file came');
  release();
  for (let i = 0; i < 50 && !(await page.evaluate(
    () => Module.kovrinLate.state('/sound/bgm/02.ogg') === 'in' &&
          Module.kovrinLate.state('/sound/se/hit1.wav') !== 'coming')); i++) await sleep(100);
  await advance(page, 16 * 4);
  assert.ok(await musicStarted(page, '/sound/bgm/02.ogg'), 'the music did not start once its file came');
  await play(page, steps.slice(title.length));
  assert.ok(await heard(page, '/se/hit1.wav'), 'the hit, in by then, was not heard');
  assert.deepStrictEqual(page.errors, []);
});

test('an effect the network never brings is lost alone: the music and the other effects play on', async (t) => {
  const {page, release} = await visit(t, {missing: [lateOf('/sound/se/hit1.wav')]});
  release();
  // The page asks for it again and again, a minute on its clock, then
  // gives it up.
  for (let i = 0; i < 400 && await page.evaluate(() => Module.kovrinLate.state('/sound/se/hit1.wav') !== 'missing'); i++) {
    await advance(page, 500);
    await sleep(20);
  }
  assert.deepStrictEqual(await page.evaluate(() => Module.kovrinLate.missing()), ['/sound/se/hit1.wav']);
  const steps = readScript('browser');
  await clickAndPlay(page, steps);
  // Said once the game has loaded its sounds: which is missing.
  assert.match(await notice(page), /^Some sounds did not come from the site .*: hit1\. The rest of the sound plays/);
  assert.ok(await musicStarted(page, '/sound/bgm/02.ogg'), 'the title\'s music did not start');
  assert.ok(!(await heard(page, '/se/hit1.wav')), 'the missing hit was heard');
  // Sound is still on: the game's other effects are heard.
  const effects = await page.evaluate(() => [...new Set(window.startedSounds.map(
    (b) => (SDL.audios.find((a) => a && a.webAudio && a.webAudio.decodedBuffer === b) || {}).source))].filter(
    (f) => f && f.startsWith('/sound/se/')));
  t.diagnostic(`effects heard: ${effects.join(' ')}`);
  assert.ok(effects.length > 0, 'no effect heard at all');
  assert.deepStrictEqual(page.errors, []);
});
