// helpers.js - what the browser tests share: the built page served on this
// machine, Debian's Chromium, the page on the test's own clock
// (virtual-clock.js), the input scripts (*.script) and the frames and files
// kovrin_web_expected made from them through the desktop program's drawing.
//
//   KOVRIN_PAGE      the built page (build-web)
//   KOVRIN_EXPECTED  kovrin_web_expected's output for browser.script; that
//                    of every other script NAME.script in its folder NAME/
//   KOVRIN_CHROMIUM  the browser (/usr/bin/chromium)
//   KOVRIN_FIREFOX   Firefox (/usr/bin/firefox-esr)
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {chromium} = require('playwright-core');
const {serve} = require('../../web/serve.js');

const PAGE_DIR = process.env.KOVRIN_PAGE;
const EXPECTED = process.env.KOVRIN_EXPECTED;
const CHROMIUM = process.env.KOVRIN_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.KOVRIN_FIREFOX || '/usr/bin/firefox-esr';
const FRAME_MS = 16;
const W = 320;
const H = 240;

// Settings words (platform/function.h).
const GF_PLAY_FRAMES = 107;
const BEST_VALUE_STAGE_1 = 301;

// The names the page keeps things under, on an origin where it is served
// from `folder` ("/" or "/games/kovrin/"): its databases (one per game
// folder, "/save" or "/replay"), its lock, its worker's caches; and the
// databases earlier pages used, named after the game's folders alone.
const home = (folder = '/') => `kovrin:${folder}:`;
const NAMES = {
  db: (gameFolder, folder) => home(folder) + gameFolder.slice(1),
  lock: (folder) => `${home(folder)}game`,
  cache: (build, folder) => home(folder) + build,
  oldDb: (gameFolder) => gameFolder,
  STORE: 'FILE_DATA',
  VERSION: 21,
};
// The page's folder on its origin, from a page's or a frame's address.
const folderOf = (page) => new URL('.', page.url()).pathname;
// The game's folder ("/save", "/replay") of a file's path.
const gameFolder = (file) => `/${file.split('/')[1]}`;

// Browser keys for the script's key names.
const KEYS = {
  z: 'z', x: 'x', c: 'c', up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
  kp8: 'Numpad8', kp4: 'Numpad4', kp6: 'Numpad6', kp2: 'Numpad2', escape: 'Escape',
};

// A script (NAME.script here) as a list of steps, each due once the game
// has finished `polls` frames: the input for frame k goes in while the game
// waits after frame k - 1 (it pumps events at the end of that frame), and
// frame k shows once k + 1 frames are done. `name` is the script's key name,
// `down` and `up` the browser's key.
function readScript(name) {
  const steps = [];
  for (const raw of fs.readFileSync(path.join(__dirname, `${name}.script`), 'utf8').split('\n')) {
    const [command, ...args] = raw.replace(/#.*/, '').trim().split(/\s+/);
    if (!command) continue;
    if (command === 'hold') {
      const [key, from, frames = '1'] = args;
      steps.push({polls: Number(from) - 1, down: KEYS[key], name: key, frames: Number(frames)});
      steps.push({polls: Number(from) + Number(frames) - 1, up: KEYS[key], name: key});
    } else if (command === 'quit') {
      steps.push({polls: Number(args[0]) - 1, down: 'Escape', name: 'escape', frames: 1});
    } else if (command === 'shot') {
      steps.push({polls: Number(args[0]) + 1, shot: args[1]});
    } else {
      throw new Error(`${name}.script: no such command in the browser test: ${raw}`);
    }
  }
  return steps.sort((a, b) => a.polls - b.polls);
}

// Where kovrin_web_expected put what the desktop program made of a script.
const expectedDir = (script) => (script === 'browser' ? EXPECTED : path.join(EXPECTED, script));
const expectedFile = (script, name) => fs.readFileSync(path.join(expectedDir(script), name));

function words(bytes) {
  const b = Buffer.from(bytes);
  return Array.from({length: b.length / 4}, (_, i) => b.readInt32LE(4 * i));
}

function playFrames(w) {
  return w[GF_PLAY_FRAMES] + 60 * (w[GF_PLAY_FRAMES + 1] + 60 * (w[GF_PLAY_FRAMES + 2] + 60 * w[GF_PLAY_FRAMES + 3]));
}

// Stops a test file at once when scripts/test-web's page or expected files
// are not there.
function assertBuilt(pageDir = PAGE_DIR) {
  assert.ok(pageDir && fs.existsSync(path.join(pageDir, 'index.html')), 'KOVRIN_PAGE names no built page');
  assert.ok(EXPECTED && fs.existsSync(path.join(EXPECTED, 'config')), 'KOVRIN_EXPECTED holds no expected files');
}

// The page folder served on 127.0.0.1 (a secure context, as service workers
// and locks need) and Chromium; `stop()` ends both.
async function startBrowser(pageDir = PAGE_DIR) {
  assertBuilt(pageDir);
  const server = await serve(pageDir);
  const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  return {
    server, browser,
    base: `http://127.0.0.1:${server.address().port}/`,
    async stop() {
      await browser.close();
      server.close();
    },
  };
}

// Puts the page on the test's clock and notes every error it raises and
// every sound it starts (by its decoded buffer).
async function prepare(page) {
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.addInitScript(() => {
    window.startedSounds = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.startedSounds.push(this.buffer);
      return start.apply(this, args);
    };
  });
  await page.addInitScript({path: path.join(__dirname, 'virtual-clock.js')});
  return page;
}

// One page of the game on a stopped clock. Resolves once it offers to start.
async function openGame(context, base) {
  const page = await prepare(await context.newPage());
  await page.goto(base);
  return waitForStart(page);
}

// What follows works on a page of playwright-core (Chromium) or of
// puppeteer-core (Firefox): evaluate, click and keyboard only.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The longest a single call into the page may take, in real time: a page
// caught in a loop of its own never answers, and the test should fail
// saying what it asked rather than hold the suite until its cap.
const ANSWER_MS = 20000;
class Unanswered extends Error {}
function answered(call, what, ms = ANSWER_MS) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Unanswered(`the page did not answer in ${ms / 1000} s when ${what}`)), ms);
  });
  return Promise.race([call, late]).finally(() => clearTimeout(timer));
}

const message = (page) => answered(page.evaluate(() => document.getElementById('message').textContent),
                                   'asked for its message');
const polls = (page) => answered(page.evaluate(() => Module.kovrinFrames || 0), 'asked for its frame count');
const advance = (page, ms) => answered(page.evaluate((t) => window.__clock.advance(t), ms),
                                       `asked to move its clock on by ${ms} ms`);

// Moves the page's clock a little at a time (loading, IndexedDB and the
// runtime's start answer in real time, the runtime's own timers on the
// stopped clock) until its message passes `test`; a page that loads again
// meanwhile is followed.
async function waitForMessage(page, test, what, {step = 5, tries = 400} = {}) {
  let last = '';
  for (let i = 0; i < tries; i++) {
    try {
      last = await message(page);
      if (test(last)) return page;
      await advance(page, step);
    } catch (e) {
      if (!/context was destroyed|navigat|__clock/i.test(e.message)) throw e;
    }
    await sleep(10);
  }
  throw new Error(`the page never ${what}: "${last}"`);
}

const waitForStart = (page, options) =>
  waitForMessage(page, (m) => m === 'Click to play' || m === 'Tap to play', 'offered to start', options);

// Moves the clock until the game has finished exactly n frames (at least n
// frames, where the test does not count them: a page kept open a while
// before its game starts may take an extra turn in the first frame).
// A game that stops short of n (it quit, or hangs) fails the test rather
// than holding it for ever.
async function runTo(page, n, exact = true) {
  let last = -1;
  let stalled = 0;
  for (let done = await polls(page); done < n; done = await polls(page)) {
    stalled = done === last ? stalled + 1 : 0;
    last = done;
    if (stalled > 500) throw new Error(`the game stopped at frame ${done}, short of ${n}`);
    if (stalled > 0) await sleep(10);
    await advance(page, FRAME_MS * Math.min(n - done, 500));
  }
  if (exact) assert.strictEqual(await polls(page), n, 'the game ran past the frame it was to stop at');
}

// The canvas's pixels, 3 bytes each.
async function canvasRgb(page) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const c = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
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

function assertSameFrame(actual, name, script = 'browser') {
  const expected = expectedFile(script, `${name}.rgb`);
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

// The score at the top of a frame: 9 digits of 10 by 8.
const score = (rgb) => Buffer.concat([10, 11, 12, 13, 14, 15, 16, 17].map(
    (y) => rgb.subarray(3 * (W * y + 120), 3 * (W * y + 210))));

// Whether the page has started the effect (a file under sound/).
const heard = (page, file) => page.evaluate((f) => window.startedSounds.some(
    (b) => SDL.audios.some((a) => a && a.source.endsWith(f) && a.webAudio.decodedBuffer === b)), file);

// Plays the steps, with `input(step)` putting in each press and release
// (the keyboard's by default); returns the frames shot.
async function play(page, steps, input = keyboardInput(page), exact = true) {
  const shots = {};
  for (const step of steps) {
    await runTo(page, step.polls, exact);
    if (step.down || step.up) await input(step);
    if (step.shot) shots[step.shot] = await canvasRgb(page);
  }
  return shots;
}

function keyboardInput(page) {
  return async (step) => {
    if (step.down) await page.keyboard.down(step.down);
    if (step.up) await page.keyboard.up(step.up);
  };
}

// Starts the game with a click and plays the steps.
async function clickAndPlay(page, steps, input, exact) {
  await page.click('#overlay');
  return play(page, steps, input, exact);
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

// A file of the game's folders (in memory), or null.
const readFile = (page, file) => page.evaluate((f) => {
  return FS.analyzePath(f).exists ? Array.from(FS.readFile(f)) : null;
}, file);

// What the browser keeps of a file (IndexedDB, as pre.js lays it out), or
// null; `db` names another database than the page's own for the file.
const storedFile = (page, file, db = NAMES.db(gameFolder(file), folderOf(page))) => page.evaluate(([f, name, store, version]) => new Promise((resolve, reject) => {
  const open = indexedDB.open(name, version);
  open.onupgradeneeded = () => open.result.createObjectStore(store);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction([store]).objectStore(store).get(f);
    get.onsuccess = () => {
      open.result.close();
      const v = get.result;
      resolve(v && v.contents ? Array.from(v.contents) : null);
    };
    get.onerror = () => reject(get.error);
  };
}), [file, db, NAMES.STORE, NAMES.VERSION]);

// Puts records into a database as pre.js lays them out: each of `records`
// is {key, value}, a value either {contents, timestamp, mode} with the
// contents an array of bytes (made a Uint8Array) and the timestamp in
// milliseconds (made a Date), or JavaScript that makes the value in the page.
const storeRecords = (page, db, records) => page.evaluate(([name, list, store, version]) => new Promise((resolve, reject) => {
  const open = indexedDB.open(name, version);
  open.onupgradeneeded = () => open.result.createObjectStore(store);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction([store], 'readwrite');
    for (const {key, value} of list) {
      const v = typeof value === 'string' ? (0, eval)(value)
                                          : {...value, contents: new Uint8Array(value.contents), timestamp: new Date(value.timestamp)};
      tx.objectStore(store).put(v, key);
    }
    tx.oncomplete = () => {
      open.result.close();
      resolve();
    };
    tx.onerror = () => reject(tx.error);
  };
}), [db, records, NAMES.STORE, NAMES.VERSION]);

// What the page's notice says, or '' when it is hidden.
const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('notice');
  return n.hidden ? '' : n.textContent;
});

// The worker a page folder's sw.js makes: its build's hash and the files
// it keeps.
function workerOf(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return {
    build: text.match(/const BUILD = '([^']+)'/)[1],
    files: [...text.match(/const FILES = \[([^\]]*)\]/)[1].matchAll(/'([^']+)'/g)].map((m) => m[1]),
  };
}

// Resolves once the page's worker is active and controls the page (it has
// kept every file then).
const offlineReady = (page) => page.waitForFunction(async () => {
  const ready = await navigator.serviceWorker.ready;
  return ready.active && navigator.serviceWorker.controller !== null;
}, null, {polling: 50, timeout: 20000});

// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi.
async function startFirefox(prefs = {}) {
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true,
    extraPrefsFirefox: {'media.autoplay.default': 0, ...prefs},  // sound after the click, as a player's
  });
}

// For tests run in both browsers: `launch({thirdPartyStorage})` starts one,
// which gives the frames of other sites storage or refuses it (Chromium
// refuses by default, Firefox gives), `open(browser,
// url, viewport, init)` resolves to a new tab on the test's clock (in every
// frame of it) at url, the script `init` run in each frame before its own,
// its errors collected in page.errors; page.done() closes it;
// `another(page, url)` opens a second tab of the same storage.
const DRIVERS = {
  chromium: {
    launch: ({thirdPartyStorage = false} = {}) => chromium.launch({
      executablePath: CHROMIUM,
      args: ['--no-sandbox', ...(thirdPartyStorage ? ['--disable-features=TrackingProtection3pcd'] : [])],
    }),
    async open(browser, url, viewport = {width: 1280, height: 800}, init = '') {
      const context = await browser.newContext({viewport});
      if (init) await context.addInitScript(init);
      const page = await prepare(await context.newPage());
      page.done = () => context.close();
      await page.goto(url);
      return page;
    },
    async another(page, url) {
      const tab = await prepare(await page.context().newPage());
      await tab.goto(url);
      return tab;
    },
  },
  firefox: {
    launch: ({thirdPartyStorage = true} = {}) => startFirefox(thirdPartyStorage ? {} : {'network.cookie.cookieBehavior': 1}),
    async open(browser, url, viewport = {width: 1280, height: 800}, init = '') {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      if (init) await page.evaluateOnNewDocument(init);
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'virtual-clock.js'), 'utf8'));
      page.done = () => page.close();
      await page.goto(url);
      return page;
    },
    async another(page, url) {
      const tab = await page.browser().newPage();
      await tab.goto(url);
      return tab;
    },
  },
};

// After browser.script's game has ended: the page loaded again reads back
// the desktop program's files, and the next game (quit in its 49th frame)
// goes on from them, the record kept.
async function reloadAndGoOn(page) {
  const expectedConfig = expectedFile('browser', 'config');
  assert.strictEqual(words(expectedConfig)[BEST_VALUE_STAGE_1], 80, 'the script no longer sets a record');
  await page.reload();
  await waitForStart(page);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), expectedConfig);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/replay/0/replay_data_j0.dat')),
                         expectedFile('browser', 'replay_data_j0.dat'));
  await clickAndPlay(page, [{polls: 49, down: 'Escape'}]);
  await waitForEnd(page);
  const after = words(await readFile(page, '/save/config'));
  assert.strictEqual(after[BEST_VALUE_STAGE_1], 80);
  assert.strictEqual(playFrames(after), playFrames(words(expectedConfig)) + 51);
}

module.exports = {
  NAMES, folderOf, storeRecords, startFirefox, FIREFOX, DRIVERS, notice, workerOf, offlineReady,
  PAGE_DIR, EXPECTED, CHROMIUM, FRAME_MS, W, H, GF_PLAY_FRAMES, BEST_VALUE_STAGE_1, KEYS,
  readScript, expectedDir, expectedFile, words, playFrames, assertBuilt, startBrowser, prepare, openGame,
  message, polls, advance, answered, waitForMessage, waitForStart, runTo, canvasRgb, assertSameFrame, score, heard,
  play, keyboardInput, clickAndPlay, waitForEnd, readFile, storedFile, reloadAndGoOn, sleep,
};

// --- The records' and the worker's tests (storage, tabs, records, offline,
// worker): what they share.

// Every put into IndexedDB fails while `window.__failPuts` is above 0 (as a
// passing quota error would), counting down; `window.__failedPuts` counts
// the puts that failed. Put into a page before its own scripts.
function failingPuts(times) {
  window.__failPuts = times;
  window.__failedPuts = 0;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (window.__failPuts > 0) {
      window.__failPuts--;
      window.__failedPuts++;
      throw new DOMException('the quota is used up', 'QuotaExceededError');
    }
    return put.apply(this, args);
  };
}

// The page's note that it asked the browser to keep its records, in the
// page's folder `folder`.
NAMES.askedToKeep = (folder = '/') => `${home(folder)}asked-to-keep`;

// A new tab of the browser (`anchor`: a tab of the same profile, of any
// address) at url, on the test's clock, its errors in page.errors, for
// either driver of DRIVERS.
async function visit(browserName, anchor, url) {
  let tab;
  if (browserName === 'chromium') {
    tab = await prepare(await anchor.context().newPage());
  } else {
    tab = await anchor.browser().newPage();
    tab.errors = [];
    tab.on('pageerror', (e) => tab.errors.push(e.message));
    await tab.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'virtual-clock.js'), 'utf8'));
  }
  await tab.goto(url);
  return tab;
}

// Polls `check(page)` (which may throw while the page loads) every 50 ms
// of real time until it returns something true; returns that.
async function until(page, check, what, tries = 400) {
  let last;
  for (let i = 0; i < tries; i++) {
    try {
      const value = await answered(Promise.resolve(check(page)), `checked: ${what}`);
      if (value) return value;
      last = value;
    } catch (e) {
      if (e instanceof Unanswered) throw e;
      last = e.message;
    }
    await sleep(50);
  }
  throw new Error(`${what}: ${JSON.stringify(last)}`);
}

// The page's worker, once no install is under way: whether one is active,
// controls the page, waits to take over; the kovrin caches and the files
// in each. `update` has the browser look for a new worker first.
const workerState = (page, update = false) => answered(page.evaluate(async (look) => {
  const reg = await navigator.serviceWorker.getRegistration();
  if (reg && look) await reg.update().catch(() => {});
  const installing = reg && reg.installing;
  if (installing) {
    await new Promise((resolve) => {
      const done = () => installing.state === 'installed' || installing.state === 'activated' ||
                         installing.state === 'redundant';
      if (done()) resolve();
      installing.addEventListener('statechange', () => { if (done()) resolve(); });
    });
  }
  const held = {};
  for (const name of (await caches.keys()).filter((k) => k.startsWith('kovrin'))) {
    held[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
  }
  return {
    active: !!(reg && reg.active), controlled: !!navigator.serviceWorker.controller,
    waiting: !!(reg && reg.waiting), caches: held,
  };
}, update), 'asked for its worker\'s state');

// The SHA-256 of each of `files` in the cache `name`, null where missing.
const cachedSums = (page, name, files) => page.evaluate(async ([cacheName, names]) => {
  const cache = await caches.open(cacheName);
  const sums = {};
  for (const file of names) {
    const response = await cache.match(file);
    const digest = response ? await crypto.subtle.digest('SHA-256', await response.arrayBuffer()) : null;
    sums[file] = digest && Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }
  return sums;
}, [name, files]);

module.exports.failingPuts = failingPuts;
module.exports.visit = visit;
module.exports.until = until;
module.exports.workerState = workerState;
module.exports.cachedSums = cachedSums;

// (loader) The late files a page folder's sw.js names: the sounds, which
// the page fetches when the game needs them.
function lateOf(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const list = text.match(/const LATE = \[([^\]]*)\]/);
  return list ? [...list[1].matchAll(/'([^']+)'/g)].map((m) => m[1]) : [];
}
module.exports.lateOf = lateOf;

// (loader) What a page folder's index.html names its own files by (the
// build names them after their content, cmake/web-names.cmake): each plain
// name ('kovrin.js', 'kovrin.wasm', 'kovrin.data') with the file's name,
// size and SHA-256.
function filesOf(dir) {
  const text = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
  const list = text.match(/<script type="application\/json" id="kovrin-files">([^<]*)<\/script>/);
  assert.ok(list, `${dir}/index.html lists no files`);
  return JSON.parse(list[1]);
}
// The file a page folder's page loads under the plain name `plain`.
const fileOf = (dir, plain) => path.join(dir, filesOf(dir)[plain].name);
// The list at the head of a page folder's package: {files, more, late}.
function packageOf(dir) {
  const head = fs.readFileSync(fileOf(dir, 'kovrin.data'));
  return JSON.parse(head.subarray(0, head.indexOf(10)).toString());
}
module.exports.filesOf = filesOf;
module.exports.fileOf = fileOf;
module.exports.packageOf = packageOf;

// (loader) Another build of the page in the folder `dir`, made as the build
// makes one: the built page's stage (its files under their plain names:
// kovrin.js, kovrin.wasm, kovrin.data, index.html, the sounds) copied into
// dir/stage, kovrin.js and index.html marked with `mark`
// (window.kovrinBuildMark; builds differ in their page as in the rest),
// `change(stage)` done to it, then named after their content into `dir`
// with the page's other files and its worker (cmake/web-names.cmake);
// `late` names more late files change() put in the stage.
/** @param {string} dir @param {string} [mark] @param {(stage: string) => void} [change] @param {string[]} [late] */
function copyBuild(dir, mark, change = () => {}, late = []) {
  const source = path.join(__dirname, '..', '..');
  const stage = path.join(dir, 'stage');
  fs.mkdirSync(stage, {recursive: true});
  for (const name of fs.readdirSync(path.join(PAGE_DIR, 'stage'))) {
    fs.copyFileSync(path.join(PAGE_DIR, 'stage', name), path.join(stage, name));
  }
  const kept = ['manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
  for (const name of kept) fs.copyFileSync(path.join(PAGE_DIR, name), path.join(dir, name));
  if (mark !== undefined) {
    fs.appendFileSync(path.join(stage, 'kovrin.js'), `\nwindow.kovrinBuildMark = ${JSON.stringify(mark)};\n`);
    fs.appendFileSync(path.join(stage, 'index.html'), `<!-- build ${mark} -->\n`);
  }
  change(stage);
  // The sounds as the package lists them, the early ones as the worker does.
  const head = fs.readFileSync(path.join(stage, 'kovrin.data'));
  const sounds = JSON.parse(head.subarray(0, head.indexOf(10)).toString()).late;
  const {execFileSync} = require('node:child_process');
  execFileSync('cmake', [`-DSTAGE=${stage}`, `-DPAGE_DIR=${dir}`, `-DTEMPLATE=${path.join(source, 'web', 'sw.js.in')}`,
    '-DNAMED=kovrin.js,kovrin.wasm,kovrin.data', `-DKEPT=${kept.join(',')}`, '-DGZIP=gzip',
    `-DLATE=${[...sounds.map((f) => f.name), ...late].join(',')}`,
    `-DEARLY=${sounds.filter((f) => f.early).map((f) => f.name).join(',')}`,
    '-P', path.join(source, 'cmake', 'web-names.cmake')]);
  return dir;
}
module.exports.copyBuild = copyBuild;

// (loader) For copyBuild's change(): another build whose sound at `file` (a
// path of the game's) has other bytes: the last sample of the effect
// changed, a new name with them.
function changeSound(stage, file) {
  const packagePath = path.join(stage, 'kovrin.data');
  const data = fs.readFileSync(packagePath);
  const end = data.indexOf(10);
  const list = JSON.parse(data.subarray(0, end).toString());
  const sound = list.late.find((f) => f.path === file);
  const bytes = fs.readFileSync(path.join(stage, sound.name));
  bytes[bytes.length - 1] ^= 1;
  sound.sha256 = require('node:crypto').createHash('sha256').update(bytes).digest('hex');
  sound.name = `kovrin-s-${sound.sha256.slice(0, 16)}.data`;
  fs.writeFileSync(path.join(stage, sound.name), bytes);
  fs.writeFileSync(packagePath, Buffer.concat([Buffer.from(JSON.stringify(list)), data.subarray(end)]));
}
module.exports.changeSound = changeSound;

// (loader) A stand-in host in front of web/serve.js, as the hosts people
// put the page on behave: `kind` 'all' (serve.js as it is: everything
// gzipped), 'html' (a stock nginx's "gzip on;": HTML alone compressed),
// 'no-store' (Cache-Control: no-store on every answer). It serves
// `host.dir`, which the test may change (a host publishing a build), or
// `host.from[name]`'s folder for that file; `host.failOnce` answers the
// first request for each file the page fetches 503 (the page itself, which
// only the browser can ask for again, comes); `host.down` refuses every
// connection.
// `host.sent()` is every byte it has written (headers and all),
// `host.requests` each address asked, in order, and `host.log` each with
// the bytes written before it came.
async function standInHost(dir, {kind = 'all', failOnce = false} = {}) {
  const http = require('node:http');
  const zlib = require('node:zlib');
  const upstream = new Map();
  const sockets = new Set();
  const failed = new Set();
  const host = {dir, from: {}, failOnce, down: false, closed: false, requests: [], log: []};
  const server = http.createServer(async (req, res) => {
    if (host.down || host.closed) {
      req.socket.destroy();
      return;
    }
    const name = new URL(req.url, 'http://host').pathname.slice(1);
    host.requests.push(name);
    host.log.push({name, sent: host.sent()});
    if (host.failOnce && !failed.has(name) && name !== '' && name !== 'index.html') {
      failed.add(name);
      res.writeHead(503, {'Content-Type': 'text/plain'}).end('busy');
      return;
    }
    const folder = host.from[name] || host.dir;
    if (!upstream.has(folder)) upstream.set(folder, await serve(folder));
    // (A browser's worker may still ask as the test closes the host.)
    if (host.closed) {
      for (const s of upstream.values()) s.close();
      req.socket.destroy();
      return;
    }
    const page = name === '' || name.endsWith('.html');
    const headers = {...req.headers};
    if (kind === 'html') headers['accept-encoding'] = 'identity';
    const port = /** @type {import('node:net').AddressInfo} */ (upstream.get(folder).address()).port;
    const ask = http.request({port, host: '127.0.0.1', path: req.url, headers}, (answer) => {
      const out = {...answer.headers};
      if (kind === 'no-store') out['cache-control'] = 'no-store';
      if (kind === 'html' && page && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && answer.statusCode === 200) {
        delete out['content-length'];
        out['content-encoding'] = 'gzip';
        out.vary = 'Accept-Encoding';
        res.writeHead(answer.statusCode, out);
        answer.pipe(zlib.createGzip()).pipe(res);
        return;
      }
      res.writeHead(answer.statusCode, out);
      answer.pipe(res);
    });
    ask.on('error', () => res.destroy());
    ask.end();
  });
  server.on('connection', (socket) => sockets.add(socket));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve()));
  host.base = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}/`;
  host.sent = () => [...sockets].reduce((sum, s) => sum + s.bytesWritten, 0);
  host.close = () => {
    host.closed = true;
    server.close();
    for (const s of sockets) s.destroy();
    for (const s of upstream.values()) s.close();
  };
  return host;
}
module.exports.standInHost = standInHost;

// (records) What a database of the page's kind holds under `key`, as a
// text that tells apart every shape a record may have (a Date, bytes of
// any kind, nested objects), or null where there is nothing.
const storedValue = (page, db, key) => page.evaluate(([name, k, store, version]) => new Promise((resolve, reject) => {
  const describe = (v) => {
    if (v === null || typeof v !== 'object') return JSON.stringify(v === undefined ? '(undefined)' : v);
    if (v instanceof Date) return `Date(${v.getTime()})`;
    if (v instanceof ArrayBuffer || ArrayBuffer.isView(v)) {
      const bytes = v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
      let sum = 0;
      for (const b of bytes) sum = (sum * 31 + b) % 1000000007;
      return `${Object.prototype.toString.call(v)}(${bytes.length}, ${sum})`;
    }
    return `{${Object.keys(v).sort().map((p) => `${p}: ${describe(v[p])}`).join(', ')}}`;
  };
  const open = indexedDB.open(name, version);
  open.onupgradeneeded = () => open.result.createObjectStore(store);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction([store]).objectStore(store).get(k);
    get.onsuccess = () => {
      open.result.close();
      resolve(get.result === undefined ? null : describe(get.result));
    };
    get.onerror = () => reject(get.error);
  };
}), [db, key, NAMES.STORE, NAMES.VERSION]);
module.exports.storedValue = storedValue;

// (music) The browser on a simulated clock, as far as the page's sound code
// (src/platform/web/library_kovrin.js) uses it, for tests that need no
// build and no browser. `b` holds the clock: b.now (ms), b.tasks (each
// {at, fn, order}, b.order counting them) and b.sources, the buffer
// sources started. simPush(b) puts a task on it.
const simPush = (b) => (at, fn) => b.tasks.push({at, fn, order: b.order++});

// The audio clock, running with the page's; its buffers hold their samples.
function simAudioContext(b) {
  return {
    get currentTime() { return b.now / 1000; },
    destination: {},
    createBuffer: (channels, length, sampleRate) => {
      const planes = Array.from({length: channels}, () => new Float32Array(length));
      return {numberOfChannels: channels, length, sampleRate, getChannelData: (c) => planes[c]};
    },
    createGain: () => ({gain: {value: 1}, connect() {}}),
    createBufferSource: () => {
      const source = {buffer: null, connect() {}, onended: null, stopped: false,
                      start(when) { source.when = when; b.sources.push(source); },
                      stop() { source.stopped = true; }};
      return source;
    },
  };
}

// What the library finds about it: emscripten's library maker, the timers
// and message tasks on the clock, performance.now().
function simGlobals(b) {
  const push = simPush(b);
  return {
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
  };
}

// The library run in `context` (its build-time {{{ }}} as 0), with
// emscripten's Mix_HaltMusic as far as the music uses it: {library, its
// entries; halt, that Mix_HaltMusic}.
function simLibrary(context) {
  const halt = () => {
    if (context.SDL.music.audio) context.SDL.music.audio.pause();
    context.SDL.music.audio = null;
  };
  context._Mix_HaltMusic = halt;
  vm.createContext(context);
  const source = path.join(__dirname, '../../src/platform/web/library_kovrin.js');
  vm.runInContext(fs.readFileSync(source, 'utf8').replace(/\{\{\{[^}]*\}\}\}/g, '0'), context);
  return {library: context.LibraryManager.library, halt};
}

// One step of the clock up to `until` ms: the next task, or the next end of
// a buffer playing, whichever is first, then every buffer whose time is up
// ended. False, having done nothing, when neither comes by `until` (or
// nothing is left at all).
function simStep(b, until) {
  const endOf = (s) => (s.when + s.buffer.length / s.buffer.sampleRate) * 1000;
  b.tasks.sort((x, y) => x.at - y.at || x.order - y.order);
  const task = b.tasks[0];
  const playing = b.sources.filter((s) => !s.ended && !s.stopped);
  const ends = playing.length ? Math.min(...playing.map(endOf)) : Infinity;
  if (Math.min(ends, task ? task.at : Infinity) > until || (!task && !playing.length)) return false;
  if (task && task.at <= ends) {
    b.tasks.shift();
    b.now = Math.max(b.now, task.at);
    task.fn();
  } else {
    b.now = Math.max(b.now, ends);
  }
  for (const s of b.sources) {
    if (!s.ended && !s.stopped && endOf(s) <= b.now) {
      s.ended = true;
      if (s.onended) s.onended();
    }
  }
  return true;
}
module.exports.simPush = simPush;
module.exports.simAudioContext = simAudioContext;
module.exports.simGlobals = simGlobals;
module.exports.simLibrary = simLibrary;
module.exports.simStep = simStep;
