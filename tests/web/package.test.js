// package.test.js - the browser build's data package: packed from a run
// tree by cmake/web-package.cmake and unpacked by src/platform/web/package.js
// into the game's file system, its pieces' bodies arriving in chunks of any
// size, the files written a few at a time (each batch its own task) and
// every fault of the download stopping the game with a message rather than
// starting it without its files. package.js runs on a stand-in browser
// (fetch, a clock, timers) and file system. Needs cmake, no build and no
// browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const ROOT = path.join(__dirname, '../..');
const LOADER = fs.readFileSync(path.join(ROOT, 'src/platform/web/package.js'), 'utf8');

// A run tree: bytes that look like the list's end (newline) and a NUL, a
// file in a deeper folder, an empty file, and one outside the packed folders.
const TREE = {
  'image/color.bmp': Buffer.from([66, 77, 10, 0, 10, 255]),
  'image/title/title1.bmp': Buffer.from('a picture\nover two lines'),
  'sound/bgm/01.ogg': Buffer.alloc(300, 1),
  'sound/bgm/02.ogg': Buffer.alloc(200, 2),
  'sound/se/hit1.wav': Buffer.alloc(0),
  'sound/se/kan.wav': Buffer.alloc(150, 3),
  'save/config': Buffer.from('not packed'),
};
const PACKED = Object.entries(TREE).filter(([name]) => !name.startsWith('save/'))
  .map(([name, bytes]) => /** @type {[string, Buffer]} */ ([`/${name}`, bytes]));
// Packed with -DLATE=sound -DEARLY=sound/se,sound/bgm/01.ogg: the pictures
// in the pieces, each sound a late file of its own, the effects and one
// piece of music early.
const IN_PIECES = PACKED.filter(([name]) => name.startsWith('/image/'));
const LATE = PACKED.filter(([name]) => name.startsWith('/sound/'));
const isEarly = (name) => name.startsWith('/sound/se/') || name === '/sound/bgm/01.ogg';
const sha = (bytes) => require('node:crypto').createHash('sha256').update(bytes).digest('hex');
const lateName = (bytes) => `kovrin-s-${sha(bytes).slice(0, 16)}.data`;
let dir;

// The package of TREE in the given number of pieces: {name: bytes}.
function pack(pieces, {root = path.join(dir, 'assets'), folders = 'image,sound', late = null} = {}) {
  const out = fs.mkdtempSync(path.join(dir, `out-${pieces}-`));
  childProcess.execFileSync('cmake', [`-DROOT=${root}`, `-DFOLDERS=${folders}`,
                                      `-DOUT=${path.join(out, 'kovrin.data')}`, `-DPIECES=${pieces}`,
                                      ...(late ? ['-DLATE=sound', '-DEARLY=sound/se,sound/bgm/01.ogg'] : []),
                                      '-P', path.join(ROOT, 'cmake/web-package.cmake')]);
  return Object.fromEntries(fs.readdirSync(out).map((name) => [name, fs.readFileSync(path.join(out, name))]));
}
const listOf = (head) => JSON.parse(head.subarray(0, head.indexOf(10)).toString());
let one;
let three;
let late;

test.before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-package-'));
  for (const [name, bytes] of Object.entries(TREE)) {
    fs.mkdirSync(path.dirname(path.join(dir, 'assets', name)), {recursive: true});
    fs.writeFileSync(path.join(dir, 'assets', name), bytes);
  }
  one = pack(1);
  three = pack(3);
  late = pack(2, {folders: 'image', late: true});
});

test.after(() => {
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

// Runs package.js as kovrin.js would, on a site whose files are the
// responses given by name; each file written costs writeMs on the page's
// clock. Resolves once the game may start or has been stopped.
async function load(site, {writeMs = 0, crypto = globalThis.crypto} = {}) {
  const page = {now: 0, files: new Map(), folders: new Set(), tasks: [], taskOf: [], task: 0,
                status: [], deps: new Set(), removed: [], aborted: null, fetched: []};
  const context = vm.createContext({
    Module: {setStatus: (text) => page.status.push(text)},
    fetch: (url) => {
      page.fetched.push(url);
      return Promise.resolve(site[url] || response(Buffer.alloc(0), [1], 404));
    },
    crypto,
    TextDecoder, Uint8Array, Promise,
    performance: {now: () => page.now},
    setTimeout: (fn) => page.tasks.push(fn),
    FS: {
      createPath: (parent, folder) => {
        assert.strictEqual(parent, '/');
        page.folders.add(folder);
      },
      createDataFile: (folder, name, bytes, canRead, canWrite, canOwn) => {
        assert.ok(page.folders.has(folder), `${folder} made before ${name}`);
        assert.deepStrictEqual([canRead, canWrite, canOwn], [true, true, true]);
        page.files.set(`${folder === '/' ? '' : folder}/${name}`, Buffer.from(bytes));
        page.taskOf.push(page.task);
        page.now += writeMs;
      },
    },
    addRunDependency: (id) => page.deps.add(id),
    removeRunDependency: (id) => {
      assert.ok(page.deps.delete(id), `${id} was added`);
      page.removed.push(id);
    },
    abort: (what) => {
      page.aborted = what;
      throw new Error(what);
    },
  });
  vm.runInContext(LOADER, context);
  assert.strictEqual(page.deps.size, 0, 'nothing waited for before the runtime starts');
  for (const preRun of context.Module.preRun) preRun();
  assert.deepStrictEqual([...page.deps], ['kovrin-package'], 'the game waits for its files');
  // The event loop: promise jobs, then the next task.
  for (;;) {
    await new Promise((resolve) => setImmediate(resolve));
    if (!page.tasks.length) break;
    page.task++;
    page.tasks.shift()();
  }
  page.module = context.Module;
  // The promise jobs of what the page does next.
  // (SHA-256 is worked out off the event loop: a little real time.)
  // (A fetch asked again waits on the page's timers: each is run in turn.)
  page.settle = async () => {
    for (let i = 0; i < 10 || page.tasks.length; i++) {
      await new Promise((resolve) => setTimeout(resolve, 5));
      if (page.tasks.length) page.tasks.shift()();
    }
  };
  return page;
}

// A fetch's response whose body comes in the given chunks, in turn.
function response(bytes, chunkSizes, status = 200) {
  const chunks = [];
  for (let at = 0, i = 0; at < bytes.length; i++) {
    const size = chunkSizes[i % chunkSizes.length];
    chunks.push(new Uint8Array(bytes.subarray(at, at + size)));
    at += size;
  }
  return {
    ok: status >= 200 && status < 300,
    status,
    arrayBuffer: () => Promise.resolve(new Uint8Array(bytes).buffer),
    body: {getReader: () => ({read: () => Promise.resolve(chunks.length ? {done: false, value: chunks.shift()}
                                                                       : {done: true})})},
  };
}
const site = (pieces, chunkSizes) =>
  Object.fromEntries(Object.entries(pieces).map(([name, bytes]) => [name, response(bytes, chunkSizes)]));

test('the package holds the packed folders\' files, whole, in name order, in pieces of about the same size', () => {
  for (const [pieces, more] of [[one, []], [three, [['kovrin-2.data', 200], ['kovrin-3.data', 150]]]]) {
    const head = pieces['kovrin.data'];
    const end = head.indexOf(10);
    const list = JSON.parse(head.subarray(0, end).toString());
    assert.deepStrictEqual(list, {files: PACKED.map(([name, bytes]) => [name, bytes.length]), more, late: []});
    assert.deepStrictEqual(Object.keys(pieces).sort(), ['kovrin.data', ...more.map(([name]) => name)].sort());
    assert.deepStrictEqual(Buffer.concat([head.subarray(end + 1), ...more.map(([name]) => pieces[name])]),
                           Buffer.concat(PACKED.map(([, bytes]) => bytes)));
  }
});

test('a file ending exactly at a piece\'s share ends that piece', () => {
  // Three files of 100 bytes in three pieces: one file a piece.
  const root = path.join(dir, 'even');
  for (const name of ['a', 'b', 'c']) {
    fs.mkdirSync(path.join(root, 'image'), {recursive: true});
    fs.writeFileSync(path.join(root, 'image', name), Buffer.alloc(100, name.charCodeAt(0)));
  }
  const pieces = pack(3, {root, folders: 'image'});
  assert.deepStrictEqual(listOf(pieces['kovrin.data']).more, [['kovrin-2.data', 100], ['kovrin-3.data', 100]]);
  assert.deepStrictEqual(pieces['kovrin-2.data'], Buffer.alloc(100, 98));
  assert.deepStrictEqual(pieces['kovrin-3.data'], Buffer.alloc(100, 99));
});

test('the late folders\' files are files of their own, named after their bytes, listed with their size and SHA-256', () => {
  const list = listOf(late['kovrin.data']);
  assert.deepStrictEqual(list.files, IN_PIECES.map(([name, bytes]) => [name, bytes.length]));
  assert.deepStrictEqual(list.late, LATE.map(([name, bytes]) => ({
    path: name, size: bytes.length, name: lateName(bytes), sha256: sha(bytes), early: isEarly(name)})));
  for (const [, bytes] of LATE) assert.deepStrictEqual(late[lateName(bytes)], bytes);
  assert.deepStrictEqual(Object.keys(late).sort(), ['kovrin-2.data', 'kovrin.data', ...LATE.map(([, b]) => lateName(b))].sort());
});

test('every file arrives in the file system whatever the pieces and the chunks their bodies come in', async () => {
  const head = three['kovrin.data'].indexOf(10);
  for (const [pieces, chunks] of [[one, [1]], [three, [1]], [three, [3, 50]], [three, [head]], [three, [head + 1]],
                                  [three, [1 << 20]]]) {
    const what = `${Object.keys(pieces).length} pieces in chunks of ${chunks}`;
    const page = await load(site(pieces, chunks));
    assert.strictEqual(page.aborted, null, what);
    assert.deepStrictEqual(page.removed, ['kovrin-package'], what);
    assert.deepStrictEqual(new Map([...page.files].sort()), new Map([...PACKED].sort()), what);
    const total = Object.values(pieces).reduce((sum, bytes) => sum + bytes.length, 0);
    assert.strictEqual(page.status.at(-1), `Downloading data... (${total}/${total})`, what);
  }
});

test('files are written a few at a time, each batch a task of its own', async () => {
  // Each write takes 3 ms of a 4 ms batch: two files a task.
  const page = await load(site(three, [1 << 20]), {writeMs: 3});
  assert.strictEqual(page.aborted, null);
  assert.deepStrictEqual(page.taskOf, [0, 0, 1, 1, 2, 2]);
  assert.deepStrictEqual(page.removed, ['kovrin-package']);
});

test('a failed or damaged download stops the game with a message', async () => {
  const head = three['kovrin.data'];
  const cut = (bytes) => bytes.subarray(0, bytes.length - 1);
  const longer = (bytes) => Buffer.concat([bytes, Buffer.from([1])]);
  for (const [what, pieces, said] of [
    ['no package', {}, /kovrin.data: HTTP 404/],
    ['a piece missing', {...three, 'kovrin-3.data': undefined}, /kovrin-3.data: HTTP 404/],
    ['the first piece cut short', {...three, 'kovrin.data': cut(head)}, /kovrin.data is cut short/],
    ['cut in its list', {'kovrin.data': head.subarray(0, 10)}, /kovrin.data is cut short/],
    ['another piece cut short', {...three, 'kovrin-2.data': cut(three['kovrin-2.data'])}, /kovrin-2.data is cut short/],
    ['the first piece longer than its list', {...three, 'kovrin.data': longer(head)}, /kovrin.data is longer/],
    ['another piece longer', {...three, 'kovrin-3.data': longer(three['kovrin-3.data'])}, /kovrin-3.data is longer/],
    ['no list', {'kovrin.data': Buffer.from('BM\0\0\n')}, /./],
    ['a list of something else', {'kovrin.data': Buffer.from('[["/image/a.bmp",1]]\nx')}, /list of files/],
    ['a piece elsewhere', {'kovrin.data': Buffer.from('{"files":[["/a",1]],"more":[["../a.data",1]]}\n')},
     /list of files/],
  ]) {
    const page = await load(Object.fromEntries(Object.entries(pieces).filter(([, bytes]) => bytes)
      .map(([name, bytes]) => [name, response(bytes, [64])])));
    assert.match(String(page.aborted), /did not load/, what);
    assert.match(String(page.aborted), said, what);
    assert.deepStrictEqual(page.removed, [], `${what}: the game does not start`);
  }
});

test('late files: the early ones once the page may start, the others when asked for; one that fails its checks is missing', async () => {
  const names = Object.fromEntries(LATE.map(([file, bytes]) => [file, lateName(bytes)]));
  const other = Buffer.alloc(200, 9);  // another build's 02.ogg: the same size, other bytes
  for (const [what, answers, crypto, state] of /** @type {Array<[string, Object<string, Buffer | null>, any, string]>} */ ([
    ['whole', {}, undefined, 'in'],
    ['missing', {'/sound/bgm/02.ogg': null}, undefined, 'missing'],
    ['short', {'/sound/bgm/02.ogg': Buffer.alloc(199, 2)}, undefined, 'missing'],
    ['another build\'s', {'/sound/bgm/02.ogg': other}, undefined, 'missing'],
    ['short, no crypto.subtle', {'/sound/bgm/02.ogg': Buffer.alloc(199, 2)}, {}, 'missing'],
    ['another build\'s, no crypto.subtle: the size alone', {'/sound/bgm/02.ogg': other}, {}, 'in'],
  ])) {
    const pieces = {...late};
    for (const [file, bytes] of Object.entries(answers)) {
      if (bytes) pieces[names[file]] = bytes;
      else delete pieces[names[file]];
    }
    const page = await load(site(pieces, [64]), {crypto: crypto || globalThis.crypto});
    assert.strictEqual(page.aborted, null, what);
    assert.ok(!page.fetched.some((url) => /^kovrin-s-/.test(url)), `${what}: a late file fetched before the page may start`);
    for (const postRun of page.module.postRun) postRun();
    await page.settle();
    const early = LATE.filter(([file]) => isEarly(file)).map(([file]) => names[file]);
    assert.deepStrictEqual(page.fetched.filter((url) => /^kovrin-s-/.test(url)), early, what);
    const kovrinLate = page.module.kovrinLate;
    assert.strictEqual(kovrinLate.state('/sound/bgm/02.ogg'), 'waiting', what);
    assert.strictEqual(kovrinLate.state('/image/color.bmp'), undefined, what);
    const heard = [];
    kovrinLate.want('/sound/bgm/02.ogg', (ok) => heard.push(ok));
    kovrinLate.want('/sound/bgm/02.ogg', (ok) => heard.push(ok));
    await page.settle();
    assert.deepStrictEqual(heard, [state === 'in', state === 'in'], what);
    assert.strictEqual(kovrinLate.state('/sound/bgm/02.ogg'), state, what);
    // A file that does not come right is asked for again, nine times more.
    assert.strictEqual(page.fetched.filter((url) => url === names['/sound/bgm/02.ogg']).length, state === 'in' ? 1 : 10,
                       `${what}: fetched once, or asked again`);
    assert.deepStrictEqual([...new Set(page.fetched.filter((url) => /^kovrin-s-/.test(url)))].sort(),
                           [...early, names['/sound/bgm/02.ogg']].sort(), `${what}: a file not asked for was fetched`);
    const put = page.files.get('/sound/bgm/02.ogg');
    assert.deepStrictEqual(put && Buffer.from(put), state === 'in' ? (answers['/sound/bgm/02.ogg'] || TREE['sound/bgm/02.ogg']) : undefined, what);
    for (const [file, bytes] of LATE.filter(([f]) => f.startsWith('/sound/se/'))) {
      assert.deepStrictEqual(Buffer.from(page.files.get(file)), bytes, `${what}: ${file}`);
    }
  }
});

test('a file that fails once is asked again: the package and a late file come, each fetched twice', async () => {
  const names = Object.fromEntries(LATE.map(([file, bytes]) => [file, lateName(bytes)]));
  const flaky = ['kovrin.data', names['/sound/se/kan.wav']];
  const asked = {};
  // Each flaky file's first answer a 503, then its bytes (a response a try).
  const answers = new Proxy({}, {get: (_, url) => {
    if (typeof url !== 'string' || !(url in late)) return undefined;
    asked[url] = (asked[url] || 0) + 1;
    if (flaky.includes(url) && asked[url] === 1) return response(Buffer.alloc(0), [1], 503);
    return response(late[url], [64]);
  }});
  const page = await load(answers);
  assert.strictEqual(page.aborted, null);
  assert.deepStrictEqual(page.removed, ['kovrin-package']);
  for (const postRun of page.module.postRun) postRun();
  await page.settle();
  assert.strictEqual(page.module.kovrinLate.state('/sound/se/kan.wav'), 'in');
  assert.deepStrictEqual(Buffer.from(page.files.get('/sound/se/kan.wav')), TREE['sound/se/kan.wav']);
  assert.deepStrictEqual(flaky.map((url) => page.fetched.filter((u) => u === url).length), [2, 2]);
});
