// package.test.js - the browser build's data package: packed from a run
// tree by cmake/web-package.cmake and unpacked by src/platform/web/package.js
// into the game's file system, the body arriving in chunks of any size, the
// files written a few at a time (each batch its own task) and every fault
// of the download stopping the game with a message rather than starting it
// without its files. package.js runs on a stand-in browser (fetch, a
// clock, timers) and file system. Needs cmake, no build and no browser.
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
  'sound/se/hit1.wav': Buffer.alloc(0),
  'sound/bgm/01.ogg': Buffer.alloc(300, 7),
  'save/config': Buffer.from('not packed'),
};
let dir;
let packed;

test.before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-package-'));
  for (const [name, bytes] of Object.entries(TREE)) {
    fs.mkdirSync(path.dirname(path.join(dir, 'assets', name)), {recursive: true});
    fs.writeFileSync(path.join(dir, 'assets', name), bytes);
  }
  const out = path.join(dir, 'kovrin.data');
  childProcess.execFileSync('cmake', [`-DROOT=${path.join(dir, 'assets')}`, '-DFOLDERS=image,sound', `-DOUT=${out}`,
                                      '-P', path.join(ROOT, 'cmake/web-package.cmake')]);
  packed = fs.readFileSync(out);
});

test.after(() => {
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

// Runs package.js as kovrin.js would, on a response whose body comes in
// the chunks given; each file written costs writeMs on the page's clock.
// Resolves once the game may start or has been stopped.
async function load(response, {writeMs = 0} = {}) {
  const page = {now: 0, files: new Map(), folders: new Set(), tasks: [], taskOf: new Map(), task: 0,
                status: [], deps: new Set(), removed: [], aborted: null};
  const context = vm.createContext({
    Module: {setStatus: (text) => page.status.push(text)},
    fetch: (url) => (url === 'kovrin.data' ? Promise.resolve(response) : Promise.reject(new Error(url))),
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
        page.taskOf.set(`${folder}/${name}`, page.task);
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
    if (page.tasks.length) {
      page.task++;
      page.tasks.shift()();
    } else {
      break;
    }
  }
  return page;
}

// A fetch's response whose body comes in the given chunks.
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
    body: {getReader: () => ({read: () => Promise.resolve(chunks.length ? {done: false, value: chunks.shift()}
                                                                       : {done: true})})},
  };
}

test('the package holds the packed folders\' files, whole, in name order', () => {
  const end = packed.indexOf(10);
  const list = JSON.parse(packed.subarray(0, end).toString());
  assert.deepStrictEqual(list, [
    ['/image/color.bmp', 6], ['/image/title/title1.bmp', 24], ['/sound/bgm/01.ogg', 300], ['/sound/se/hit1.wav', 0],
  ]);
  assert.deepStrictEqual(packed.subarray(end + 1), Buffer.concat(list.map(([name]) => TREE[name.slice(1)])));
});

test('every file arrives in the file system whatever the chunks the body comes in', async () => {
  for (const chunks of [[1], [3, 50], [packed.indexOf(10)], [packed.indexOf(10) + 1], [packed.length]]) {
    const page = await load(response(packed, chunks));
    assert.strictEqual(page.aborted, null, `chunks ${chunks}`);
    assert.deepStrictEqual(page.removed, ['kovrin-package'], `chunks ${chunks}`);
    assert.deepStrictEqual(new Map([...page.files].sort()), new Map(Object.entries(TREE)
      .filter(([name]) => !name.startsWith('save/')).map(([name, bytes]) => [`/${name}`, bytes]).sort()),
                           `chunks ${chunks}`);
    assert.strictEqual(page.status.at(-1), `Downloading data... (${packed.length}/${packed.length})`);
  }
});

test('files are written a few at a time, each batch a task of its own', async () => {
  // Each write takes 3 ms of a 4 ms batch: two files a task.
  const page = await load(response(packed, [packed.length]), {writeMs: 3});
  assert.strictEqual(page.aborted, null);
  assert.deepStrictEqual([...page.taskOf.values()], [0, 0, 1, 1]);
  assert.deepStrictEqual(page.removed, ['kovrin-package']);
});

test('a failed or damaged download stops the game with a message', async () => {
  const cut = packed.subarray(0, packed.length - 1);
  const longer = Buffer.concat([packed, Buffer.from([1])]);
  for (const [what, res, said] of [
    ['not found', response(packed, [packed.length], 404), /HTTP 404/],
    ['cut short', response(cut, [64]), /cut short/],
    ['cut in its list', response(packed.subarray(0, 10), [4]), /cut short/],
    ['longer than its list', response(longer, [64]), /longer than its list/],
    ['no list', response(Buffer.from('BM\0\0\n'), [64]), /./],
    ['a list of something else', response(Buffer.from('[["image/a.bmp",1]]\nx'), [64]), /list of files/],
  ]) {
    const page = await load(res);
    assert.match(String(page.aborted), /did not load/, what);
    assert.match(String(page.aborted), said, what);
    assert.deepStrictEqual(page.removed, [], `${what}: the game does not start`);
  }
});
