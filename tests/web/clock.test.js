// clock.test.js - the game's pace on the browser's steady clock: the
// computer's time set back or forward while the game runs (by its user, or
// a time service) changes no frame's length; each 16 ms of the page's clock
// still runs one frame. In Chromium and in Firefox.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, DRIVERS, FRAME_MS, waitForStart, polls, advance, runTo} = require('./helpers.js');

let server;
test.before(async () => { server = await serve(PAGE_DIR); });
test.after(() => { if (server) server.close(); });

// Steps of the wall clock, each followed by ten frames' time.
const STEPS = [-2000, -5000, 5000, -86400000, 3600000, -1];

for (const [name, driver] of Object.entries(DRIVERS)) {
  test(`${name}: the wall clock set back or forward mid-play changes no frame's pace`, async () => {
    const browser = await driver.launch();
    try {
      const page = await driver.open(browser, `http://127.0.0.1:${server.address().port}/`);
      await waitForStart(page);
      await page.click('#overlay');
      await runTo(page, 60, false);
      for (const step of STEPS) {
        const before = await polls(page);
        await page.evaluate((ms) => window.__clock.stepWall(ms), step);
        await advance(page, 10 * FRAME_MS);
        assert.strictEqual(await polls(page) - before, 10, `after a step of ${step} ms`);
      }
      assert.deepStrictEqual(page.errors, []);
      await page.done();
    } finally {
      await browser.close();
    }
  });
}
