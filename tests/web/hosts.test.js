// hosts.test.js - the page on the hosts people really put it on, in
// Chromium: stand-in hosts in front of web/serve.js (helpers.js,
// standInHost). A first visit costs about the same bytes on a host that
// compresses HTML alone and on one that forbids storing anything, each
// file crossing the network once; a host that fails each file once costs a
// wait, not a click nor a sound; a host that publishes a build with a
// changed sound, then goes down or moves on to a third build, leaves the
// game all its sounds.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {
  CHROMIUM, PAGE_DIR, prepare, waitForMessage, readScript, clickAndPlay, waitForEnd, heard, offlineReady, sleep,
  workerState, standInHost, copyBuild, changeSound, packageOf, filesOf, message,
} = require('./helpers.js');

let browser;
let root;
test.before(async () => {
  browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin hosts-'));
});
test.after(async () => {
  if (browser) await browser.close();
  if (root) fs.rmSync(root, {recursive: true, force: true});
});

// The page on its clock until it offers to play, moved fast enough for
// its fetches asked again (their waits are on the page's clock); a stop
// fails at once.
async function ready(page) {
  return waitForMessage(page, (m) => {
    if (m.startsWith('The game stopped')) throw new Error(`the page stopped: ${m}`);
    return m === 'Click to play' || m === 'Tap to play';
  }, 'offered to start', {step: 100, tries: 1200});
}

// The sounds the worker keeps before it takes over (the effects and the
// title's piece), by their paths, and whether each is in.
const EARLY = packageOf(PAGE_DIR).late.filter((f) => f.early).map((f) => f.path);
const earlyIn = (page) => page.evaluate((paths) => paths.filter((p) => Module.kovrinLate.state(p) !== 'in'), EARLY);
async function allSounds(page, what) {
  for (let i = 0; i < 600; i++) {
    const missing = await earlyIn(page);
    if (!missing.length) return;
    await page.evaluate(() => window.__clock.advance(100));
    await sleep(20);
  }
  assert.deepStrictEqual(await earlyIn(page), [], `${what}: sounds never came`);
}

const mark = (page) => page.evaluate(() => window.kovrinBuildMark);
async function open(context, base) {
  const page = await prepare(await context.newPage());
  await page.goto(base);
  return ready(page);
}

test('a first visit on a host that compresses HTML alone, and on one that stores nothing: 0.30 MB before play, 1.0 MB with a game, each file once', async (t) => {
  for (const kind of ['html', 'no-store']) {
    const host = await standInHost(PAGE_DIR, {kind});
    const context = await browser.newContext();
    try {
      const page = await open(context, host.base);
      // Before play: what was sent before the first sound was asked for
      // (the page asks once it offers to play).
      const sound = host.log.find((r) => /^kovrin-[sz]-/.test(r.name));
      const before = sound ? sound.sent : host.sent();
      const first = host.log.filter((r) => !sound || r.sent < sound.sent).map((r) => r.name);
      t.diagnostic(`${kind}: ${before} bytes before "Tap to play": ${first.join(' ')}`);
      assert.ok(before <= 300000, `${kind}: ${before} bytes before play`);
      await clickAndPlay(page, readScript('browser'));
      assert.ok(await heard(page, '/se/hit1.wav'), `${kind}: the hit was not heard`);
      await waitForEnd(page);
      await offlineReady(page);
      await sleep(500);  // the icons, should the browser fetch them
      const bytes = host.sent();
      t.diagnostic(`${kind}: ${bytes} bytes with a game: ${host.requests.join(' ')}`);
      assert.ok(bytes <= 1000000, `${kind}: ${bytes} bytes with a game`);
      // Each file once; the page itself is the worker's to fetch again
      // where the host lets nothing be stored. (The icons are the
      // browser's, which asks for them when it likes.)
      const again = host.requests.filter((r, i) => host.requests.indexOf(r) !== i && !/^icon-/.test(r));
      assert.deepStrictEqual(again, kind === 'no-store' ? [''] : [], `${kind}: sent more than once`);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await context.close();
      host.close();
    }
  }
});

test('a host that fails each file once: ready without a click, every sound there, all kept', async () => {
  const host = await standInHost(PAGE_DIR, {failOnce: true});
  const context = await browser.newContext();
  try {
    const page = await open(context, host.base);
    await allSounds(page, 'failed once');
    await offlineReady(page);
    const state = await workerState(page);
    const kept = Object.values(state.caches)[0];
    for (const f of EARLY) {
      const sound = packageOf(PAGE_DIR).late.find((l) => l.path === f);
      const packed = filesOf(PAGE_DIR)[sound.name];
      assert.ok(kept.includes(`/${packed ? packed.packed.name : sound.name}`), `${f} not kept`);
    }
    await context.setOffline(true);
    await page.reload();
    await ready(page);
    await allSounds(page, 'offline');
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await context.close();
    host.close();
  }
});

test('a host that publishes a build with a changed sound, then goes down or moves on to a third: the game has all its sounds', async () => {
  const first = copyBuild(path.join(root, 'first'), 'first');
  const second = copyBuild(path.join(root, 'second'), 'second', (stage) => changeSound(stage, '/sound/se/hit1.wav'));
  const third = copyBuild(path.join(root, 'third'), 'third', (stage) => changeSound(stage, '/sound/se/kan.wav'));
  for (const after of ['down', 'third']) {
    const host = await standInHost(first);
    const context = await browser.newContext();
    try {
      let page = await open(context, host.base);
      await offlineReady(page);
      await page.close();
      // The update: the visit that finds it plays the first build; the
      // second is kept whole meanwhile, its changed sound with it.
      host.dir = second;
      page = await open(context, host.base);
      assert.strictEqual(await mark(page), 'first');
      assert.strictEqual((await workerState(page, true)).waiting, true, 'the update is not kept');
      await page.close();
      if (after === 'down') host.down = true;
      else host.dir = third;
      page = await open(context, host.base);
      assert.strictEqual(await mark(page), 'second', after);
      await allSounds(page, after);
      await clickAndPlay(page, readScript('browser'));
      assert.ok(await heard(page, '/se/hit1.wav'), `${after}: the changed hit was not heard`);
      assert.deepStrictEqual(page.errors, [], after);
    } finally {
      await context.close();
      host.close();
    }
  }
});

test('the message of a visit that could not load says so in plain words', async () => {
  const host = await standInHost(PAGE_DIR);
  const context = await browser.newContext();
  try {
    // The program never uploaded: asked for a minute, then given up.
    const files = filesOf(PAGE_DIR)['kovrin.wasm'];
    host.from[(files.packed || files).name] = root;
    const page = await prepare(await context.newPage());
    await page.goto(host.base);
    const said = await waitForMessage(page, (m) => m.startsWith('The game stopped'), 'stopped', {step: 1000, tries: 600})
      .then(() => message(page));
    assert.match(said, /Try again$/);
    assert.doesNotMatch(said, /HTTP|\.data|\.wasm|Error/, 'raw text said to the player');
  } finally {
    await context.close();
    host.close();
  }
});
