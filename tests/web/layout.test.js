// layout.test.js - the page at every size (web/index.html, fit()): from
// 320 by 240 CSS pixels up, both ways round, at 1 to 4 device pixels to
// one. On a touch screen every on-screen control lies inside the window,
// at least 48 CSS pixels a side, clear of the others, and clear of the
// picture unless the window leaves no room beside or under the smallest
// picture (then see-through, the picture's middle uncovered); on a desktop
// the legend stands beside the picture; nothing scrolls; the picture is a
// whole number of device pixels per game pixel.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {W, H, startBrowser, openGame} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const CELL = 48;
const GAP = 8;

// Viewports by device pixel ratio and touch; each group shares one tab.
const GROUPS = [
  {ratio: 1, touch: true, sizes: [[480, 320], [320, 480], [320, 240], [568, 320], [1024, 768], [768, 1024]]},
  {ratio: 2, touch: true, sizes: [[240, 320], [320, 240], [568, 320], [320, 568], [1024, 768]]},
  {ratio: 2.625, touch: true, sizes: [[412, 915], [915, 412]]},
  {ratio: 3, touch: true, sizes: [[390, 844], [844, 390], [360, 640], [640, 360], [320, 240]]},
  {ratio: 4, touch: true, sizes: [[240, 320], [320, 240], [412, 915], [915, 412]]},
  {ratio: 1, touch: false, sizes: [[1000, 700], [1013, 700], [1025, 700], [1026, 700], [1280, 800], [800, 600], [1920, 1080]]},
  {ratio: 2, touch: false, sizes: [[1000, 700], [1440, 900]]},
  {ratio: 1.5, touch: false, sizes: [[1024, 700], [1366, 768]]},
];

const look = (page) => page.evaluate(() => {
  const rect = (el) => {
    const b = el.getBoundingClientRect();
    return {name: el.getAttribute('aria-label') || el.textContent, x: b.left, y: b.top, w: b.width, h: b.height,
            background: getComputedStyle(el).backgroundColor};
  };
  const root = document.documentElement;
  return {
    vw: innerWidth, vh: innerHeight, scrollW: root.scrollWidth, scrollH: root.scrollHeight,
    picture: rect(document.getElementById('screen')),
    legend: getComputedStyle(document.getElementById('controls')).display === 'none' ? null
                                                                                       : rect(document.getElementById('controls')),
    buttons: [...document.querySelectorAll('.touchpad button')]
      .filter((b) => !b.hidden && getComputedStyle(b.parentElement).display !== 'none').map(rect),
  };
});

const overlap = (a, b) => a.x < b.x + b.w - 0.01 && b.x < a.x + a.w - 0.01 && a.y < b.y + b.h - 0.01 && b.y < a.y + a.h - 0.01;
const inside = (r, vw, vh) => r.x >= -0.01 && r.y >= -0.01 && r.x + r.w <= vw + 0.01 && r.y + r.h <= vh + 0.01;
const alpha = (colour) => { const m = colour.match(/rgba\([^)]*,\s*([\d.]+)\)/); return m ? Number(m[1]) : 1; };

// Whether the window has room for a column of controls (a 3 by 3 block of
// the smallest targets) on each side of the smallest picture, or for a
// band of them under it, a block in each half.
function roomBesideOrUnder(vw, vh, ratio) {
  const w = W / ratio;
  const h = H / ratio;
  const block = 3 * CELL;
  return (vw - w) / 2 >= block + 2 * GAP && vh >= block + 2 * GAP && w <= vw ||
         vh - h - 3 * GAP >= block && vw / 2 >= block + 2 * GAP;
}

function check(l, ratio, touch) {
  const {vw, vh, picture} = l;
  const where = `${vw}x${vh} at ${ratio}`;
  // Chromium lays out in 64ths of a CSS pixel: a whole number of device
  // pixels lies within a 64th of one.
  const zoom = picture.w * ratio / W;
  assert.ok(Math.abs(zoom - Math.round(zoom)) < 1 / 32 && Math.round(zoom) >= 1,
            `${where}: the picture is ${picture.w * ratio} device pixels wide`);
  assert.ok(Math.abs(picture.h * ratio - H * Math.round(zoom)) < 1 / 16, `${where}: the picture is not 4:3`);
  assert.ok(inside(picture, vw, vh), `${where}: the picture ${JSON.stringify(picture)} leaves the window`);
  assert.ok(l.scrollW <= vw && l.scrollH <= vh, `${where}: the page scrolls (${l.scrollW}x${l.scrollH})`);
  if (!touch) {
    assert.ok(l.legend, `${where}: no legend`);
    assert.ok(l.legend.x >= picture.x + picture.w && l.legend.y < picture.y + picture.h &&
              picture.y < l.legend.y + l.legend.h, `${where}: the legend is not beside the picture`);
    assert.ok(inside(l.legend, vw, vh), `${where}: the legend leaves the window`);
    return;
  }
  assert.strictEqual(l.legend, null, `${where}: the keyboard legend shows on a touch screen`);
  assert.ok(l.buttons.length >= 7, `${where}: the on-screen controls are missing`);
  const room = roomBesideOrUnder(vw, vh, ratio);
  const centre = {x: picture.x + picture.w / 2 - 0.5, y: picture.y + picture.h / 2 - 0.5, w: 1, h: 1};
  for (const b of l.buttons) {
    assert.ok(b.w >= CELL && b.h >= CELL, `${where}: "${b.name}" is ${b.w}x${b.h}`);
    assert.ok(inside(b, vw, vh), `${where}: "${b.name}" ${JSON.stringify(b)} leaves the window`);
    for (const other of l.buttons) {
      assert.ok(b === other || !overlap(b, other), `${where}: "${b.name}" covers "${other.name}"`);
    }
    if (overlap(b, picture)) {
      assert.ok(!room, `${where}: "${b.name}" covers the picture though there is room beside or under it`);
      assert.ok(alpha(b.background) <= 0.5, `${where}: "${b.name}" covers the picture, not see-through`);
      assert.ok(!overlap(b, centre), `${where}: "${b.name}" covers the picture's middle`);
    }
  }
}

for (const g of GROUPS) {
  test(`${g.touch ? 'touch' : 'desktop'} at ${g.ratio} device pixels to one: ` +
       `${g.sizes.map(([w, h]) => `${w}x${h}`).join(', ')}`, async () => {
    const [w0, h0] = g.sizes[0];
    const context = await env.browser.newContext({
      viewport: {width: w0, height: h0}, deviceScaleFactor: g.ratio, isMobile: g.touch, hasTouch: g.touch,
    });
    const page = await openGame(context, env.base);
    for (const [width, height] of g.sizes) {
      await page.setViewportSize({width, height});
      await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      // The page lays itself out on the resize event, sent with the next
      // frame the browser draws.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      check(await look(page), g.ratio, g.touch);
    }
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}
