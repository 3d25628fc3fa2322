// loading.test.js - the page while it loads, in Chromium: on a slow network
// a progress bar (role="progressbar", its value the percentage) says how
// far the download is and what is left in kB or MB; a load that fails
// (a data piece cut short, asked again for a minute) says in plain words what
// failed and keeps saying it, whatever
// the page reports after, and offers to try again, which loads the page
// anew.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, startBrowser, prepare, message, advance, sleep, waitForMessage, waitForStart, filesOf, fileOf,
       standInHost} = require('./helpers.js');
const {startByKey} = require('./keys.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const bar = (page) => page.evaluate(() => {
  const p = document.getElementById('progress');
  return {shown: !p.hidden && p.getClientRects().length > 0, role: p.getAttribute('role'),
          value: Number(p.getAttribute('aria-valuenow')), text: p.getAttribute('aria-valuetext'),
          message: document.getElementById('message').textContent};
});

// The bytes the page needs before play, as it fetches them: its script,
// the program and the pictures (their packed copies).
const beforePlay = () => ['kovrin.js', 'kovrin.wasm', 'kovrin.data']
  .reduce((sum, f) => sum + (filesOf(PAGE_DIR)[f].packed || filesOf(PAGE_DIR)[f]).size, 0);

test('on a slow network the bar shows the percentage and what is left', async () => {
  const context = await env.browser.newContext({viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true,
                                                deviceScaleFactor: 3});
  const page = await prepare(await context.newPage());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  // About a second and a half for the pages' pieces (no compression asked).
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 20, downloadThroughput: beforePlay() / 1.5, uploadThroughput: 1e6,
  });
  await page.setExtraHTTPHeaders({'Accept-Encoding': 'identity'});
  await page.goto(env.base, {waitUntil: 'commit'});
  const seen = [];
  for (let i = 0; i < 400; i++) {
    const m = await message(page).catch(() => '');
    if (m === 'Tap to play') break;
    const b = await bar(page).catch(() => null);
    if (b && b.shown) seen.push(b);
    // The page is told how far the download is every 50 ms of its clock.
    await advance(page, 60).catch(() => {});
    await sleep(25);
  }
  await waitForStart(page);
  // The bar counts the page itself too, as the wire brought it.
  const total = beforePlay() + await page.evaluate(
    () => /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]).encodedBodySize);
  const values = [...new Set(seen.map((b) => b.value))];
  assert.ok(values.filter((v) => v > 0 && v < 100).length >= 3, `the bar hardly moved: ${JSON.stringify(values)}`);
  for (let i = 1; i < seen.length; i++) assert.ok(seen[i].value >= seen[i - 1].value, 'the bar went back');
  for (const b of seen) {
    assert.strictEqual(b.role, 'progressbar');
    // (All in, the bar stays full while the program starts.)
    if (b.value === 100 && b.text === '100%') continue;
    const m = b.text.match(/^(\d+)%, ([\d.]+) (kB|MB) left$/);
    assert.ok(m, `the bar says "${b.text}"`);
    assert.strictEqual(Number(m[1]), b.value);
    const left = Number(m[2]) * (m[3] === 'MB' ? 1e6 : 1e3);
    // Until the browser says how large the page itself came, the bar
    // counts the files alone: either total is the truth at that moment.
    const near = (whole) => Math.abs(left - whole * (100 - b.value) / 100) <= whole / 100 + (m[3] === 'MB' ? 5e4 : 1e3);
    assert.ok(near(total) || near(beforePlay()),
              `${b.text}: ${left} bytes left where about ${Math.round(total * (100 - b.value) / 100)} are`);
    // (While the records are read, the message says so, over the bar.)
    assert.ok(b.message.includes(b.text) || b.message === 'Reading your records…',
              `the message "${b.message}" does not say it`);
  }
  assert.strictEqual((await bar(page)).shown, false, 'the bar stays once loaded');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('a load that fails says what failed, keeps saying it, and tries again', async () => {
  // The page with its pictures cut short, as a half-finished upload
  // leaves it.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-cut-'));
  for (const name of fs.readdirSync(PAGE_DIR)) {
    if (fs.statSync(path.join(PAGE_DIR, name)).isFile()) fs.copyFileSync(path.join(PAGE_DIR, name), path.join(dir, name));
  }
  const piece = path.join(dir, path.basename(fileOf(PAGE_DIR, 'kovrin.data')));
  const packed = filesOf(PAGE_DIR)['kovrin.data'].packed;
  const piecePacked = packed ? path.join(dir, packed.name) : piece;
  const whole = fs.readFileSync(piecePacked);
  fs.writeFileSync(piecePacked, whole.subarray(0, whole.length >> 1));
  const server = await serve(dir);
  try {
    const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
    const page = await prepare(await context.newPage());
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const stopped = (m) => m.startsWith('The game stopped: its files did not come whole from the site');
    // (Asked again for about a minute first, on the page's clock.)
    await waitForMessage(page, stopped, 'said what failed', {step: 500, tries: 400});
    // The records are read and the runtime winds down meanwhile: the
    // message stays.
    for (let i = 0; i < 20; i++) {
      await advance(page, 250);
      await sleep(25);
    }
    const said = await message(page);
    assert.ok(stopped(said), `the stop is no longer said: "${said}"`);
    assert.match(said, /Try again$/);
    assert.match(await page.evaluate(() => document.getElementById('live').textContent), /did not come whole/);
    // The raw text is the console's, not the player's.
    assert.doesNotMatch(said, /cut short|\.data|HTTP/);

    // The upload completed, the player tries again (by keyboard).
    fs.writeFileSync(piecePacked, whole);
    await startByKey(page, 'Enter');
    await waitForStart(page);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('on a slow network and a host that compresses HTML alone, the bar tells the truth from the first paint', async () => {
  const host = await standInHost(PAGE_DIR, {kind: 'html'});
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  try {
    const page = await prepare(await context.newPage());
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    // About two seconds for what comes before play.
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 40, downloadThroughput: beforePlay() / 2, uploadThroughput: 1e6,
    });
    // The bytes the wire has brought, the sounds' aside (they come after).
    let received = 0;
    const sounds = new Set();
    cdp.on('Network.requestWillBeSent', (e) => { if (/kovrin-[sz]-/.test(e.request.url)) sounds.add(e.requestId); });
    cdp.on('Network.dataReceived', (e) => { if (!sounds.has(e.requestId)) received += e.encodedDataLength; });
    const started = Date.now();
    await page.goto(host.base, {waitUntil: 'commit'});
    const seen = [];
    let firstText = null;
    for (let i = 0; i < 800; i++) {
      const before = received;
      const now = await page.evaluate(() => {
        const p = document.getElementById('progress');
        const m = document.getElementById('message');
        return p && m && {shown: !p.hidden && p.getClientRects().length > 0, value: Number(p.getAttribute('aria-valuenow') || 0),
                          text: m.textContent};
      }).catch(() => null);
      if (now) {
        const at = Date.now() - started;
        if (firstText === null && now.text) firstText = at;
        if (now.text === 'Click to play') break;
        seen.push({...now, at, before, received});
      }
      // (The page tells its bar how far it has got every 50 ms of its clock.)
      await advance(page, 20).catch(() => {});
      await sleep(20);
    }
    const total = received;
    const shown = seen.find((s) => s.shown);
    assert.ok(firstText !== null && shown, 'no text, or no bar');
    // From the first paint: the bar while most is to come.
    assert.ok(100 * shown.before / total <= 40, `the bar showed once ${(100 * shown.before / total).toFixed(0)}% had come`);
    const bars = seen.filter((s) => s.shown);
    for (let i = 1; i < bars.length; i++) assert.ok(bars[i].value >= bars[i - 1].value, 'the bar went back');
    // The bar against what had come by the time it was read, and at the
    // least what had come a page's tell (50 ms of its clock, three looks)
    // and a quarter of a second before: on a machine under load the page
    // runs behind the wire, and the test looks less often.
    seen.forEach((b, i) => {
      if (!b.shown) return;
      let from = Math.max(0, i - 3);
      while (from > 0 && seen[from].at > b.at - 250) from--;
      const least = 100 * seen[from].before / total;
      const most = 100 * b.received / total;
      assert.ok(b.value >= least - 15 && b.value <= most + 15,
                `the bar said ${b.value}% when ${least.toFixed(0)}% to ${most.toFixed(0)}% had come`);
    });
    assert.ok(bars.filter((b) => b.value > 0 && b.value < 100).length >= 3, 'the bar hardly moved');
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await context.close();
    host.close();
  }
});
