// firefox-page.test.js - the page's layout and its keyboard start in
// Debian's Firefox ESR (puppeteer-core over WebDriver BiDi): the desktop
// rows of layout.test.js's table (the largest picture the window allows,
// the legend in the room left, no bigger window with a smaller picture),
// and a game started by Z on the focused button that plays browser.script
// to its scored hit.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, assertBuilt, DRIVERS, readScript, assertSameFrame, score, play, waitForStart} = require('./helpers.js');
const {look, check, checkGrowth} = require('./layout.js');
const {startByKey} = require('./keys.js');

let server;
let browser;
let base;

test.before(async () => {
  assertBuilt();
  server = await serve(PAGE_DIR);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await DRIVERS.firefox.launch();
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

for (const g of [
  {ratio: 1, sizes: [[640, 480], [800, 600], [960, 600], [1000, 760], [1024, 768], [1280, 720], [1366, 768],
                     [1920, 1080], [1280, 800], [480, 360], [700, 1000]]},
  {ratio: 2, sizes: [[1000, 700], [1440, 900], [640, 480]]},
]) {
  test(`Firefox, desktop at ${g.ratio} device pixels to one: ${g.sizes.map(([w, h]) => `${w}x${h}`).join(', ')}`, async () => {
    const [width, height] = g.sizes[0];
    const page = await DRIVERS.firefox.open(browser, base, {width, height, deviceScaleFactor: g.ratio});
    try {
      await waitForStart(page);
      const seen = [];
      for (const [w, h] of g.sizes) {
        await page.setViewport({width: w, height: h, deviceScaleFactor: g.ratio});
        await page.waitForFunction((a, b) => innerWidth === a && innerHeight === b, {}, w, h);
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const l = await look(page);
        check(l, g.ratio, false);
        seen.push(l);
      }
      checkGrowth(seen, g.ratio);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.done();  // and its lock with it
    }
  });
}

test('Firefox: Z on the focused button starts the game, which scores a hit', async () => {
  const page = await DRIVERS.firefox.open(browser, base);
  try {
    await waitForStart(page);
    await startByKey(page, 'z');
    const shots = await play(page, readScript('browser').filter((s) => s.polls <= 241));
    for (const name of ['logo', 'title', 'cue', 'hit']) assertSameFrame(shots[name], name);
    assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the swing did not score');
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await page.done();
  }
});
