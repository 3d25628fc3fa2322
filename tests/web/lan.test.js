// lan.test.js - the page on this machine's own LAN address over plain http:
// not a secure context, so no Web Locks and no service worker. One tab at a
// time still has the game (pre.js's lease in IndexedDB): a tab that sits at
// the title while another takes the game over (its lease stood still) keeps
// nothing when it quits, and the record of the game that set it stays. The
// page says what such an address lacks: offline play. In Chromium and
// Firefox.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const net = require('node:net');
const os = require('node:os');
const {serve} = require('../../web/serve.js');
const {
  PAGE_DIR, DRIVERS, BEST_VALUE_STAGE_1, readScript, expectedFile, words, playFrames, assertBuilt, advance,
  message, waitForMessage, waitForStart, clickAndPlay, play, keyboardInput, waitForEnd, storedFile, readFile,
  notice, visit, until, sleep,
} = require('./helpers.js');

// The first IPv4 address of this machine that is not loopback (only this
// machine's own interface is spoken to).
const LAN = Object.values(os.networkInterfaces()).flat()
    .find((a) => a && a.family === 'IPv4' && !a.internal && !a.address.startsWith('127.'));

let server;
let forward;
let base;
test.before(async () => {
  if (!LAN) return;
  assertBuilt();
  server = await serve(PAGE_DIR);
  // web/serve.js answers on loopback alone: the LAN address passes each
  // connection on to it.
  forward = net.createServer((socket) => {
    const to = net.connect(server.address().port, '127.0.0.1');
    socket.pipe(to).pipe(socket);
    const end = () => { socket.destroy(); to.destroy(); };
    socket.on('error', end);
    to.on('error', end);
  });
  await new Promise((resolve) => forward.listen(0, LAN.address, resolve));
  base = `http://${LAN.address}:${/** @type {net.AddressInfo} */ (forward.address()).port}/`;
});
test.after(() => {
  if (forward) forward.close();
  if (server) server.close();
});

const skip = LAN ? false : 'this machine has no network address but loopback: no insecure address to serve on';
const TAKEN = /Another tab of this browser has taken over the game/;
const TITLE = readScript('browser').filter((s) => s.polls < 59);  // the logo skipped, no new game

for (const [browserName, driver] of Object.entries(DRIVERS)) {
  test(`${browserName}: a plain-http address: the notice and the legend say offline play is not available`, {skip}, async () => {
    const browser = await driver.launch();
    try {
      const page = await driver.open(browser, base);
      await waitForStart(page);
      assert.deepStrictEqual(await page.evaluate(() => [isSecureContext, 'serviceWorker' in navigator]), [false, false],
                             'the address is a secure context here');
      assert.match(await notice(page), /offline play is not available/i);
      assert.match(await page.evaluate(() => document.getElementById('legend').textContent), /offline play needs/i);
      // Over it, the records are kept all the same.
      await clickAndPlay(page, [...TITLE, {polls: 79, down: 'Escape'}]);
      await waitForEnd(page);
      assert.strictEqual((await storedFile(page, '/save/config')).length, 4096);
      assert.deepStrictEqual(page.errors, []);
      await page.done();
    } finally {
      await browser.close();
    }
  });
}

// `renews`: the first tab's clock moves on before it quits, so it finds its
// lease taken and stops keeping; else it quits at once, and the claims
// refuse its copy (or its lease is found taken first).
for (const [browserName, driver] of Object.entries(DRIVERS)) for (const renews of [false, true]) {
  test(`${browserName}: two tabs on a LAN address over plain http keep the record of the game that set it` +
       `${renews ? ', the first finding its lease taken' : ''}`, {skip}, async () => {
    const browser = await driver.launch();
    try {
      const first = await driver.open(browser, base);
      await waitForStart(first);
      assert.deepStrictEqual(await first.evaluate(() => [isSecureContext, !!navigator.locks]), [false, false],
                             'the address is a secure context here');
      // The first tab starts and sits at the title.
      await clickAndPlay(first, TITLE);

      // The second waits, then takes the game over once the first has not
      // renewed its lease for a while (its clock stands still), plays a
      // whole game and sets a record.
      const second = await visit(browserName, first, base);
      await waitForMessage(second, (m) => /open in another tab|to play$/.test(m), 'said another tab has the game');
      const waited = /open in another tab/.test(await message(second));
      for (let i = 0; i < 400 && await message(second) !== 'Click to play'; i++) {
        await advance(second, 100);
        await sleep(10);
      }
      await waitForStart(second);
      await clickAndPlay(second, readScript('browser'));
      await waitForEnd(second);
      const set = Buffer.from(await storedFile(second, '/save/config'));
      assert.deepStrictEqual(set, expectedFile('browser', 'config'));
      assert.strictEqual(words(set)[BEST_VALUE_STAGE_1], 80);

      // The first quits: its save is refused, and it says so.
      if (renews) {
        await advance(first, 2000);
        await until(first, async (p) => TAKEN.test(await notice(p)), 'the first tab did not say it lost the game');
      }
      await play(first, [{polls: 52, down: 'Escape'}], keyboardInput(first), false);
      await waitForEnd(first);
      await sleep(300);  // IndexedDB is off the page's clock
      const kept = words(await storedFile(second, '/save/config'));
      assert.strictEqual(kept[BEST_VALUE_STAGE_1], 80, 'the record was lost');
      assert.strictEqual(playFrames(kept), playFrames(words(set)), 'the first tab\'s settings went over the second\'s');
      assert.ok(waited, 'the second tab did not wait for the first');
      // (Quitting at once, its lease may yet be found taken before the copy is refused.)
      assert.match(await notice(first), renews ? TAKEN : /^Another tab of this browser has/);
      assert.deepStrictEqual([...first.errors, ...second.errors], []);
      await first.done();
    } finally {
      await browser.close();
    }
  });
}

// A tab that closes lets go of its lease: the waiting tab starts long
// before a lease left standing would have lapsed, from the records the
// first kept.
for (const [browserName, driver] of Object.entries(DRIVERS)) {
  test(`${browserName}: on plain http a tab that closes lets the waiting one start at once`, {skip}, async () => {
    const browser = await driver.launch();
    try {
      const anchor = await driver.open(browser, 'about:blank');
      const first = await visit(browserName, anchor, base);
      await waitForStart(first);
      await clickAndPlay(first, [...TITLE, {polls: 79, down: 'Escape'}]);
      await waitForEnd(first);
      const kept = await storedFile(first, '/save/config');
      // Played again, and left at the title.
      await first.reload();
      await waitForStart(first);
      const second = await visit(browserName, anchor, base);
      await waitForMessage(second, (m) => /open in another tab|to play$/.test(m), 'said another tab has the game');
      assert.match(await message(second), /open in another tab/, 'the second tab did not wait for the first');
      await first.close({runBeforeUnload: true});
      let waited = 0;
      for (; waited < 3000 && await message(second) !== 'Click to play'; waited += 100) {
        await advance(second, 100);
        await sleep(20);
      }
      assert.strictEqual(await message(second), 'Click to play', `not started after ${waited} ms of its clock`);
      assert.deepStrictEqual(await readFile(second, '/save/config'), kept);
      assert.deepStrictEqual(second.errors, []);
      await anchor.done();
    } finally {
      await browser.close();
    }
  });
}
