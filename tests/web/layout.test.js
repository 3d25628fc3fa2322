// layout.test.js - the page at every size (web/index.html, fit()): windows
// from 320 by 240 CSS pixels up, both ways round, at 1 to 4 device pixels to
// one, and the page in frames of the sizes portals give it. The picture is
// a whole number of device pixels per game pixel, the largest that fits:
// on a desktop the window alone decides it (the legend takes what room is
// left, beside or under the picture, or folds behind the Keys button); on
// a touch screen the largest with room for the on-screen controls beside
// or under it. A bigger window never shows a smaller picture. On a touch
// screen every on-screen control lies inside the window, at least 48 CSS
// pixels a side, clear of the others, and clear of the picture unless the
// window leaves no room beside or under the smallest picture (then
// see-through, the picture's middle uncovered); on a tie between beside and
// under, a wide window has them beside, a tall one under. The legend and its
// buttons keep clear of the window's edges, and its rows read as rows;
// nothing scrolls.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {startBrowser, openGame, waitForStart, prepare} = require('./helpers.js');
const {look, check, checkGrowth} = require('./layout.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

// The windows portals and desktops have, the phones', and ties between
// beside and under (a layout named: the one chosen).
const WINDOWS = [[640, 480], [800, 600], [960, 600], [1000, 760], [1024, 768], [1280, 720], [1366, 768],
                 [1920, 1080]];
// Viewports by device pixel ratio and touch; each group shares one tab.
const GROUPS = [
  {ratio: 1, touch: true, sizes: [[480, 320], [320, 480], [320, 240], [568, 320], [768, 1024], ...WINDOWS,
                                  [1024, 768, 'beside'], [644, 640, 'beside'], [640, 644, 'under']]},
  {ratio: 2, touch: true, sizes: [[240, 320], [320, 240], [568, 320], [320, 568], [1024, 768]]},
  {ratio: 2.625, touch: true, sizes: [[412, 915], [915, 412]]},
  {ratio: 3, touch: true, sizes: [[390, 844], [844, 390], [360, 640], [640, 360], [320, 240]]},
  {ratio: 4, touch: true, sizes: [[240, 320], [320, 240], [412, 915], [915, 412]]},
  // (1000x520 and 1000x530: the legend beside, its buttons under it, would
  // be a little less high than the window, too high to leave its edges clear.)
  {ratio: 1, touch: false, sizes: [...WINDOWS, [1000, 700], [1013, 700], [1025, 700], [1026, 700], [1280, 800],
                                   [1280, 1000], [320, 240], [480, 360], [700, 1000], [500, 700],
                                   [1000, 520], [1000, 530]]},
  {ratio: 2, touch: false, sizes: [[1000, 700], [1440, 900], [640, 480]]},
  {ratio: 1.5, touch: false, sizes: [[1024, 700], [1366, 768], [1280, 720]]},
];

const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

for (const g of GROUPS) {
  test(`${g.touch ? 'touch' : 'desktop'} at ${g.ratio} device pixels to one: ` +
       `${g.sizes.map(([w, h]) => `${w}x${h}`).join(', ')}`, async () => {
    const [w0, h0] = g.sizes[0];
    const context = await env.browser.newContext({
      viewport: {width: w0, height: h0}, deviceScaleFactor: g.ratio, isMobile: g.touch, hasTouch: g.touch,
    });
    const page = await openGame(context, env.base);
    const seen = [];
    for (const [width, height, layout] of g.sizes) {
      await page.setViewportSize({width, height});
      await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      // The page lays itself out on the resize event, sent with the next
      // frame the browser draws.
      await settle(page);
      const l = await look(page);
      check(l, g.ratio, g.touch);
      if (layout) assert.strictEqual(l.layout, layout, `${width}x${height} at ${g.ratio}: the layout on a tie`);
      seen.push(l);
    }
    checkGrowth(seen, g.ratio);
    // The table tries every layout.
    const layouts = [...new Set(seen.map((l) => l.layout))].sort();
    if (g.ratio === 1) {
      assert.deepStrictEqual(layouts, g.touch ? ['beside', 'over', 'under']
                                              : ['legend-beside', 'legend-folded', 'legend-under']);
    }
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// A portal's frame of each size, in a page larger than it: the frame's own
// size decides, with touch and without.
for (const touch of [false, true]) {
  test(`${touch ? 'touch' : 'desktop'} in portals' frames: the frame's size decides`, async () => {
    const context = await env.browser.newContext({viewport: {width: 1920, height: 1080}, isMobile: touch, hasTouch: touch});
    const page = await prepare(await context.newPage());
    // The portal: another site (localhost) than the game's (127.0.0.1).
    await page.goto(env.base.replace('127.0.0.1', 'localhost') + 'manifest.webmanifest');
    await page.setContent(`<body style="margin:0"><iframe src="${env.base}" style="border:0; width:800px; height:600px"></iframe>`);
    const frame = page.frames().find((f) => f.url().startsWith(env.base));
    await waitForStart(frame);
    const seen = [];
    for (const [width, height] of [[800, 600], [640, 480], [960, 600], [1000, 760], [1024, 768], [1280, 720], [480, 320]]) {
      await page.evaluate(([w, h]) => Object.assign(document.querySelector('iframe').style, {width: `${w}px`, height: `${h}px`}),
                          [width, height]);
      await frame.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      await settle(frame);
      const l = await look(frame);
      check(l, 1, touch);
      seen.push(l);
    }
    checkGrowth(seen, 1);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// Folded, the legend opens over the picture from the Keys button and folds
// again; the picture stays as it was.
test('the folded legend opens from the Keys button, by click or by keyboard', async () => {
  const context = await env.browser.newContext({viewport: {width: 1024, height: 768}});
  const page = await openGame(context, env.base);
  const before = await look(page);
  assert.strictEqual(before.layout, 'legend-folded');
  assert.strictEqual(before.legend, null, 'the folded legend shows');
  await page.click('#keys');
  let open = await look(page);
  assert.ok(open.legend && open.legend.h > 0, 'the legend did not open');
  assert.match(await page.evaluate(() => document.getElementById('legend').innerText), /swing/);
  assert.strictEqual(await page.getAttribute('#keys', 'aria-expanded'), 'true');
  assert.deepStrictEqual(open.picture, before.picture, 'the open legend moved the picture');
  await page.focus('#keys');
  await page.keyboard.press('Enter');
  open = await look(page);
  assert.strictEqual(open.legend, null, 'the legend did not fold again');
  assert.strictEqual(await page.getAttribute('#keys', 'aria-expanded'), 'false');
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
