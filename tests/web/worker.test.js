// worker.test.js - the offline worker (web/sw.js.in) on hosts as players
// meet them, in Chromium and Firefox: a host that sends /index.html on to
// its folder (with and without no-store), one that serves the page only as
// its folder; an upload seen half done, then whole; the late files, kept
// only as this build's, and taken over by the next build without the
// network, and so are those fetched before the worker took over that the
// browser's HTTP cache did not keep, in by then or coming after; the game
// at a site's top
// beside another program and the zip's licences, and a sibling folder whose
// name starts the same, which the worker leaves to the network; in
// Chromium, an install that runs out of room keeps nothing of its build.
//
// Each test has a stand-in host of its own (an origin of its own, so a
// fresh site to the browser) in front of web/serve.js, serving the build
// it is given, file by file, and down (every connection refused) when the
// test says so.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {serve} = require('../../web/serve.js');
const {
  DRIVERS, NAMES, workerOf, readScript, assertSameFrame, play, keyboardInput, waitForStart,
  waitForEnd, prepare, visit, until, workerState, cachedSums, copyBuild, filesOf, packageOf, sleep,
} = require('./helpers.js');

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const START = readScript('browser').filter((s) => s.polls <= 60);

let root;
test.before(() => { root = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin worker-')); });
test.after(() => { if (root) fs.rmSync(root, {recursive: true, force: true}); });

// A build of the page in a folder of its own: a copy of the one built, its
// kovrin.js marked with `mark` (window.kovrinBuildMark) and its index.html
// too (builds differ in their page as in the rest), `change(stage)` done
// to its files under their plain names, then named and its worker made as
// the build makes them, with `late` files more.
let builds = 0;
/** @param {string} mark @param {{change?: (dir: string) => void, late?: string[]}} [options] */
function makeBuild(mark, {change = () => {}, late = []} = {}) {
  const dir = path.join(root, `build ${++builds}`);
  fs.mkdirSync(dir);
  copyBuild(dir, mark, change, late);
  const {files} = workerOf(dir);
  return {dir, files, cache: (folder) => NAMES.cache(workerOf(dir).build, folder)};
}

// The stand-in host: the game under `folder`, passed on to web/serve.js of
// `host.build`'s folder (or, file by file, of `host.from[file]`'s);
// `pages` (path -> [type, text]) served by the host itself, the files
// named in `host.unstored` with no-store (`host.requests`: each file
// asked, in order); `host.hold(file)` holds that
// file's answers back until the function it returns is called,
// `host.hold(file, true)` their bodies alone (the headers go at once).
// `redirect`: /FOLDER/index.html answered with a 308 to /FOLDER/;
// `noStore`: the page sent with Cache-Control: no-store; `folderOnly`:
// the page is at /FOLDER/ alone (index.html is not found).
async function standIn(folder, {redirect = false, noStore = false, folderOnly = false, pages = {}} = {}) {
  const upstream = new Map();  // a build's folder -> its serve.js
  const host = {build: null, from: {}, unstored: new Set(), down: false, closed: false, folder,
                requests: /** @type {string[]} */ ([])};
  const held = new Map();  // a file -> the answer's wait
  const bodies = new Map();  // a file -> its body's wait
  host.hold = (file, body = false) => {
    let release;
    (body ? bodies : held).set(file, new Promise((resolve) => { release = resolve; }));
    return release;
  };
  const server = http.createServer(async (req, res) => {
    if (host.down || host.closed) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, 'http://host');
    host.requests.push(url.pathname.slice(folder.length));
    if (held.has(url.pathname.slice(folder.length))) await held.get(url.pathname.slice(folder.length));
    if (pages[url.pathname]) {
      const [type, text] = pages[url.pathname];
      res.writeHead(200, {'Content-Type': type}).end(text);
      return;
    }
    if (!url.pathname.startsWith(folder)) {
      res.writeHead(404).end();
      return;
    }
    const name = url.pathname.slice(folder.length);
    if (name === 'index.html' && redirect) {
      res.writeHead(308, {Location: folder}).end();
      return;
    }
    if (name === 'index.html' && folderOnly) {
      res.writeHead(404).end();
      return;
    }
    const dir = (host.from[name] || host.build).dir;
    if (!upstream.has(dir)) upstream.set(dir, await serve(dir));
    // (A browser's worker may still ask, on a connection kept open, as the
    // test closes the host.)
    if (host.closed) {
      for (const s of upstream.values()) s.close();
      req.socket.destroy();
      return;
    }
    const ask = http.request({port: upstream.get(dir).address().port, host: '127.0.0.1', path: `/${name}`,
                              headers: req.headers}, (answer) => {
      const headers = {...answer.headers};
      if ((noStore && (name === '' || name === 'index.html')) || host.unstored.has(name)) headers['cache-control'] = 'no-store';
      res.writeHead(answer.statusCode, headers);
      if (!bodies.has(name)) {
        answer.pipe(res);
        return;
      }
      res.flushHeaders();
      answer.pause();
      bodies.get(name).then(() => answer.pipe(res));
    });
    ask.on('error', () => res.destroy());
    ask.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve()));
  host.base = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}${folder}`;
  host.close = () => {
    host.closed = true;
    server.close();
    for (const s of upstream.values()) s.close();
  };
  return host;
}

const mark = (page) => page.evaluate(() => window.kovrinBuildMark);

// A visit: a tab opened at the page, which starts; its build's mark.
async function visitGame(name, anchor, url) {
  const page = await visit(name, anchor, url);
  await waitForStart(page);
  return page;
}

// Plays the logo and the title (the desktop program's frames) and quits.
async function playsTheStart(name, page) {
  await page.click('#overlay');
  const shots = await play(page, [...START, {polls: 79, down: 'Escape'}], keyboardInput(page));
  assertSameFrame(shots.logo, 'logo');
  assertSameFrame(shots.title, 'title');
  await waitForEnd(page);
}

// Visits until the worker is active and controls the page (it then holds
// the whole build); returns the state.
const kept = (page) => until(page, async (p) => {
  const s = await workerState(p);
  return s.active && s.controlled && s;
}, 'the page was never kept for offline play');

for (const [name, driver] of Object.entries(DRIVERS)) {
  // One browser for all of a driver's tests: each test's host is a site of
  // its own.
  let browser;
  let anchor;
  const launched = async () => {
    if (!browser) {
      browser = await driver.launch();
      anchor = await driver.open(browser, 'about:blank');
    }
    return anchor;
  };
  test.after(async () => { if (browser) await browser.close(); });

  for (const c of [
    {host: 'that sends /index.html on to its folder', folder: '/', options: {redirect: true}},
    {host: 'that sends /index.html on to its folder, the page with no-store', folder: '/',
     options: {redirect: true, noStore: true}},
    {host: 'that serves the page only as its folder', folder: '/games/kovrin/', options: {folderOnly: true}},
  ]) {
    test(`${name}: on a host ${c.host}, the page opens on every visit, online and off, over an update`, async () => {
      const tab = await launched();
      const a = makeBuild('first');
      const b = makeBuild('second');
      const host = await standIn(c.folder, c.options);
      try {
        host.build = a;
        let page = await visitGame(name, tab, host.base);
        await kept(page);
        await page.close();
        for (const down of [false, true]) {
          host.down = down;
          page = await visitGame(name, tab, host.base);
          assert.strictEqual(await mark(page), 'first');
          await page.close();
        }

        // The update: the visit that finds it runs the build it started with.
        host.down = false;
        host.build = b;
        page = await visitGame(name, tab, host.base);
        assert.strictEqual(await mark(page), 'first');
        assert.strictEqual((await workerState(page, true)).waiting, true, 'the new build is not kept, waiting for the next visit');
        await page.close();
        for (const down of [false, true]) {
          host.down = down;
          page = await visitGame(name, tab, host.base);
          assert.strictEqual(await mark(page), 'second');
          if (down) await playsTheStart(name, page);
          assert.deepStrictEqual(page.errors, []);
          await page.close();
        }
      } finally {
        host.close();
      }
    });
  }

  test(`${name}: an upload seen half done is not kept; the whole one is, and only its files`, async () => {
    const tab = await launched();
    const a = makeBuild('first');
    // The next build's pictures differ (the last byte of the last picture).
    const b = makeBuild('second', {change: (dir) => {
      const file = path.join(dir, 'kovrin.data');
      const bytes = fs.readFileSync(file);
      bytes[bytes.length - 1] ^= 0xff;
      fs.writeFileSync(file, bytes);
    }});
    // (As the page fetches them: their packed copy.)
    const listed = filesOf(b.dir)['kovrin.data'];
    const pictures = (listed.packed || listed).name;
    const host = await standIn('/');
    try {
      host.build = a;
      let page = await visitGame(name, tab, host.base);
      await kept(page);
      await page.close();

      // Half uploaded: the new worker, page and program, not yet the new
      // pictures. The visit plays the build kept; the new one is not kept
      // while its pictures are missing (its worker asks again meanwhile).
      host.build = b;
      host.from[pictures] = a;
      page = await visitGame(name, tab, host.base);
      assert.strictEqual(await mark(page), 'first');
      const half = await page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        await reg.update().catch(() => {});
        return {waiting: !!reg.waiting, caches: (await caches.keys()).filter((k) => k.startsWith('kovrin'))};
      });
      assert.deepStrictEqual(half, {waiting: false, caches: [a.cache('/')]}, 'a build without its pictures was kept');
      await page.close();

      // The whole upload: kept, then run on the next visit, every file its own.
      // (Its worker, asking again for the pictures since the half upload,
      // may get them while no tab is open: it then takes over at once, and
      // this first visit is already the new build's.)
      delete host.from[pictures];
      page = await visitGame(name, tab, host.base);
      if (await mark(page) === 'first') {
        assert.strictEqual((await workerState(page, true)).waiting, true, 'the whole upload is not kept, waiting for the next visit');
        await page.close();
        page = await visitGame(name, tab, host.base);
      }
      assert.strictEqual(await mark(page), 'second');
      const state = await kept(page);
      assert.deepStrictEqual(Object.keys(state.caches), [b.cache('/')]);
      const sums = await cachedSums(page, b.cache('/'), b.files);
      for (const file of b.files) assert.strictEqual(sums[file], sha256(fs.readFileSync(path.join(b.dir, file))), file);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    } finally {
      host.close();
    }
  });

  test(`${name}: late files are kept only as the build's, and the next build takes them over offline`, async () => {
    const tab = await launched();
    // Late files named as the loader names them; the server's copy of the
    // third is not the build's.
    const bytes = [1, 2, 3].map((i) => crypto.randomBytes(3000 + i));
    const lateName = (b) => `kovrin-s-${sha256(b).slice(0, 16)}.data`;
    const [one, two, bad] = bytes.map(lateName);
    const a = makeBuild('first', {late: [one, bad], change: (dir) => {
      fs.writeFileSync(path.join(dir, one), bytes[0]);
      fs.writeFileSync(path.join(dir, bad), bytes[2]);
    }});
    fs.writeFileSync(path.join(a.dir, bad), Buffer.from('a copy of another build'));
    const b = makeBuild('second', {late: [one, two], change: (dir) => {
      fs.writeFileSync(path.join(dir, one), bytes[0]);
      fs.writeFileSync(path.join(dir, two), bytes[1]);
    }});
    const fetchFrom = (page, file) => page.evaluate(async (f) => {
      const r = await fetch(f);
      return {status: r.status, bytes: Array.from(new Uint8Array(await r.arrayBuffer()))};
    }, file);
    const host = await standIn('/');
    host.unstored.add(one);  // kept by the worker alone
    try {
      host.build = a;
      let page = await visitGame(name, tab, host.base);
      await kept(page);
      assert.deepStrictEqual(await cachedSums(page, a.cache('/'), [one, bad]), {[one]: null, [bad]: null},
                             'a late file was fetched before the page asked for it');
      assert.deepStrictEqual(Buffer.from((await fetchFrom(page, one)).bytes), bytes[0]);
      // (Answered "not yet", which the page asks again after.)
      assert.strictEqual((await fetchFrom(page, bad)).status, 503, 'a late file of another build was answered');
      assert.deepStrictEqual(await cachedSums(page, a.cache('/'), [one, bad]), {[one]: sha256(bytes[0]), [bad]: null});
      host.down = true;
      assert.deepStrictEqual(Buffer.from((await fetchFrom(page, one)).bytes), bytes[0]);
      await page.close();

      // The next build, uploaded all but its worker: a page of the build
      // kept fetches the second late file (the network's, the browser's
      // HTTP cache keeps it). Then the worker, its server no longer having
      // either late file: it has the first from the build before, the
      // second from the HTTP cache, before the page asks.
      host.down = false;
      host.build = b;
      host.from['sw.js'] = a;
      page = await visitGame(name, tab, host.base);
      assert.deepStrictEqual(Buffer.from((await fetchFrom(page, two)).bytes), bytes[1]);
      delete host.from['sw.js'];
      fs.rmSync(path.join(b.dir, one));
      fs.rmSync(path.join(b.dir, two));
      assert.strictEqual((await workerState(page, true)).waiting, true, 'the new build is not kept, waiting for the next visit');
      await page.close();
      page = await visitGame(name, tab, host.base);
      assert.strictEqual(await mark(page), 'second');
      const state = await kept(page);
      assert.deepStrictEqual(Object.keys(state.caches), [b.cache('/')]);
      assert.deepStrictEqual(await cachedSums(page, b.cache('/'), [one, two]),
                             {[one]: sha256(bytes[0]), [two]: sha256(bytes[1])});
      host.down = true;
      for (const [file, content] of [[one, bytes[0]], [two, bytes[1]]]) {
        assert.deepStrictEqual(Buffer.from((await fetchFrom(page, file)).bytes), content, `${file} offline`);
      }
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    } finally {
      host.close();
    }
  });

  // The late files the page fetched before the worker took over are kept
  // from the page's own copies (put into the build's cache as they come),
  // also where the browser's HTTP cache does not keep them (no-store): the
  // worker waits for those the page is still fetching, and takes over only
  // once it holds them all.
  test(`${name}: late files the page fetched before the worker took over, which the browser did not cache, are kept for offline play`, async () => {
    const tab = await launched();
    const a = makeBuild('first');
    // Two of the files the page fetches as soon as it may start: one in
    // before the worker comes, one whose bytes come after it is registered.
    const listed = filesOf(a.dir);
    const [before, after] = packageOf(a.dir).late.filter((f) => f.early).map((f) => {
      const fetched = listed[f.name] ? listed[f.name].packed : f;
      return {path: f.path, name: fetched.name, sha256: fetched.sha256};
    });
    const state = (page) => page.evaluate((paths) => paths.map((p) => Module.kovrinLate.state(p)).join(),
                                          [before.path, after.path]);
    const host = await standIn('/');
    host.unstored.add(before.name);
    host.unstored.add(after.name);
    try {
      host.build = a;
      const releaseWorker = host.hold('sw.js');
      const releaseAfter = host.hold(after.name, true);
      let page = await visitGame(name, tab, host.base);
      await until(page, async (p) => (await state(p)).startsWith('in,'), `${before.path} never came`);
      releaseWorker();
      await sleep(500);
      assert.strictEqual(await page.evaluate(() => !!navigator.serviceWorker.controller), false,
                         'the worker took over without an early sound');
      releaseAfter();
      await kept(page);
      await until(page, async (p) => (await state(p)) === 'in,in', `${after.path} never came`);
      const sums = await until(page, async (p) => {
        const s = await cachedSums(p, a.cache('/'), [before.name, after.name]);
        return s[before.name] && s[after.name] && s;
      }, 'the worker did not keep both late files');
      for (const f of [before, after]) assert.strictEqual(sums[f.name], f.sha256, f.path);
      // (Firefox asks the host once more for the file whose body was held
      // while its worker installed.)
      if (name === 'chromium') {
        assert.strictEqual(host.requests.filter((r) => r === before.name || r === after.name).length, 2,
                           'a late file crossed the network twice');
      }
      await page.close();

      host.down = true;
      page = await visitGame(name, tab, host.base);
      await until(page, async (p) => (await state(p)) === 'in,in', 'offline, the late files are not in');
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    } finally {
      host.close();
    }
  });

  test(`${name}: a sibling folder whose name starts as the game's is the network's`, async () => {
    const tab = await launched();
    const sibling = '// another program of the site\n';
    const host = await standIn('/games/kovrin/', {pages: {
      '/games/kovrim/kovrin.js': ['text/javascript', sibling],
    }});
    try {
      host.build = makeBuild('first');
      const page = await visitGame(name, tab, host.base);
      await kept(page);
      const text = await page.evaluate(async () => (await fetch('/games/kovrim/kovrin.js')).text());
      assert.ok(text === sibling, `the worker answered for a folder beside its own (${text.length} bytes)`);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    } finally {
      host.close();
    }
  });

  if (name === 'chromium') {
    test('chromium: an install that runs out of room part-way keeps nothing of its build; one with room keeps it all', async () => {
      const tab = await launched();
      const a = makeBuild('first');
      const host = await standIn('/');
      const cdp = await tab.context().newCDPSession(tab);
      const origin = new URL(host.base).origin;
      // Room for the small files, not for all (the program and the
      // pictures are most of the build).
      await cdp.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 400000});
      try {
        host.build = a;
        let page = await prepare(await tab.context().newPage());
        await page.addInitScript(() => {
          const register = ServiceWorkerContainer.prototype.register;
          ServiceWorkerContainer.prototype.register = function (...args) {
            const registered = register.apply(this, args);
            /** @type {any} */ (window).__installed = registered.then((reg) => new Promise((resolve) => {
              const worker = reg.installing;
              if (!worker) return resolve((reg.waiting || reg.active).state);
              worker.addEventListener('statechange', () => {
                if (worker.state !== 'installing') resolve(worker.state);
              });
            }));
            return registered;
          };
        });
        await page.goto(host.base);
        await waitForStart(page);
        assert.strictEqual(await until(page, (p) => p.evaluate(() => /** @type {any} */ (window).__installed), 'the worker was not installed'),
                           'redundant', 'the install did not fail');
        const names = await page.evaluate(() => caches.keys());
        assert.deepStrictEqual(names, [], 'a cache of the failed install is left');
        await page.close();

        await cdp.send('Storage.overrideQuotaForOrigin', {origin});
        page = await visitGame(name, tab, host.base);
        const state = await kept(page);
        assert.deepStrictEqual(Object.keys(state.caches), [a.cache('/')]);
        // The build's files and the early sounds it keeps before it takes
        // over, and no file but the build's (a late one the browser held
        // may come too).
        const named = (list) => [...fs.readFileSync(path.join(a.dir, 'sw.js'), 'utf8')
          .match(new RegExp(`const ${list} = \\[([^\\]]*)\\]`))[1].matchAll(/'([^']+)'/g)].map((m) => `/${m[1]}`);
        const held = state.caches[a.cache('/')];
        for (const file of [...a.files.map((f) => `/${f}`), ...named('EARLY')]) assert.ok(held.includes(file), `${file} not kept`);
        const build = new Set([...a.files.map((f) => `/${f}`), ...named('LATE')]);
        assert.deepStrictEqual(held.filter((file) => !build.has(file)), [], 'a file not of the build kept');
        assert.deepStrictEqual(page.errors, []);
        await page.close();
      } finally {
        await cdp.send('Storage.overrideQuotaForOrigin', {origin}).catch(() => {});
        host.close();
      }
    });
  }

  test(`${name}: the game at a site's top leaves another program and the zip's licences to the network`, async () => {
    const tab = await launched();
    const licence = 'libogg: Copyright ... (a stand-in for the licence)\n';
    const host = await standIn('/', {pages: {
      '/other/': ['text/html; charset=utf-8', '<!doctype html><title>another program</title><p id="other">theirs'],
      '/licences/libogg.txt': ['text/plain; charset=utf-8', licence],
    }});
    try {
      host.build = makeBuild('first');
      const page = await visitGame(name, tab, host.base);
      await kept(page);
      for (const [address, read] of /** @type {Array<[string, () => string]>} */ ([
        ['other/', () => document.title],
        ['licences/libogg.txt', () => document.body.textContent],
      ])) {
        await page.goto(host.base + address);
        assert.strictEqual(await until(page, (p) => p.evaluate(read), `${address} never showed`),
                           address === 'other/' ? 'another program' : licence, address);
      }
      // And the page's own address still opens the game.
      await page.goto(host.base);
      await waitForStart(page);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    } finally {
      host.close();
    }
  });
}
