// layout.js - what the layout tests check of the page at one size, for a
// page or frame of any driver (evaluate only): look(page) measures it,
// check(l, ratio, touch) holds it to the page's rules (see layout.test.js),
// checkGrowth(looks, ratio) compares the sizes of one group with each other.
'use strict';
const assert = require('node:assert');

const W = 320;
const H = 240;
const CELL = 48;
const GAP = 8;
const HUD = 56 / 240;  // the score and time: the top of the picture
const EDGE = 12;  // what the legend and its buttons leave to the window's edges

const look = (page) => page.evaluate(() => {
  const rect = (el) => {
    const b = el.getBoundingClientRect();
    return {name: el.getAttribute('aria-label') || el.textContent, x: b.left, y: b.top, w: b.width, h: b.height,
            background: getComputedStyle(el).backgroundColor};
  };
  const shown = (el) => !!el && !el.hidden && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const root = document.documentElement;
  const legend = document.getElementById('legend');
  const bar = document.getElementById('bar');
  return {
    vw: innerWidth, vh: innerHeight, scrollW: root.scrollWidth, scrollH: root.scrollHeight,
    layout: root.dataset.layout,
    picture: rect(document.getElementById('screen')),
    legend: shown(legend) ? rect(legend) : null,
    bar: shown(bar) ? [...bar.querySelectorAll('button')].filter(shown).map(rect) : [],
    rows: shown(legend) ? [...legend.querySelectorAll('tr')].map((tr) => [...tr.children].map(rect)) : [],
    lineHeight: parseFloat(getComputedStyle(document.body).lineHeight),
    buttons: [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('.touchpad button'))]
      .filter((b) => !b.hidden && getComputedStyle(b.parentElement).display !== 'none').map(rect),
  };
});

const overlap = (a, b) => a.x < b.x + b.w - 0.01 && b.x < a.x + a.w - 0.01 && a.y < b.y + b.h - 0.01 && b.y < a.y + a.h - 0.01;
const inside = (r, vw, vh, edge = 0) =>
  r.x >= edge - 0.01 && r.y >= edge - 0.01 && r.x + r.w <= vw - edge + 0.01 && r.y + r.h <= vh - edge + 0.01;
const alpha = (colour) => { const m = colour.match(/rgba\([^)]*,\s*([\d.]+)\)/); return m ? Number(m[1]) : 1; };
const zoomFor = (w, h, ratio) => Math.max(0, Math.floor(Math.min(w * ratio / W, h * ratio / H)));

// Whether the window has room for a column of controls (a 3 by 3 block of
// the smallest targets) on each side of the picture at `zoom`, or for a
// band of them under it, a block in each half.
function roomBesideOrUnder(vw, vh, ratio, zoom = 1) {
  const w = W * zoom / ratio;
  const h = H * zoom / ratio;
  const block = 3 * CELL;
  return (vw - w) / 2 >= block + 2 * GAP && vh >= block + 2 * GAP && w <= vw ||
         vh - h - 3 * GAP >= block && vw / 2 >= block + 2 * GAP;
}

// The largest picture that fits: the window's alone on a desktop, with room
// for the on-screen controls on a touch screen (the window's where even the
// smallest leaves none).
function largest(vw, vh, ratio, touch) {
  const whole = Math.max(1, zoomFor(vw, vh, ratio));
  if (!touch || !roomBesideOrUnder(vw, vh, ratio)) return whole;
  let zoom = whole;
  while (zoom > 1 && !roomBesideOrUnder(vw, vh, ratio, zoom)) zoom--;
  return zoom;
}

// The picture's zoom (device pixels per game pixel).
const zoomOf = (l, ratio) => Math.round(l.picture.w * ratio / W);

function check(l, ratio, touch) {
  const {vw, vh, picture} = l;
  const where = `${vw}x${vh} at ${ratio}${touch ? ' touch' : ''}`;
  // Chromium lays out in 64ths of a CSS pixel: a whole number of device
  // pixels lies within a 64th of one.
  const zoom = picture.w * ratio / W;
  assert.ok(Math.abs(zoom - Math.round(zoom)) < 1 / 32 && Math.round(zoom) >= 1,
            `${where}: the picture is ${picture.w * ratio} device pixels wide`);
  assert.ok(Math.abs(picture.h * ratio - H * Math.round(zoom)) < 1 / 16, `${where}: the picture is not 4:3`);
  assert.strictEqual(Math.round(zoom), largest(vw, vh, ratio, touch), `${where}: not the largest picture that fits`);
  assert.ok(inside(picture, vw, vh), `${where}: the picture ${JSON.stringify(picture)} leaves the window`);
  assert.ok(l.scrollW <= vw && l.scrollH <= vh, `${where}: the page scrolls (${l.scrollW}x${l.scrollH})`);
  const hud = {x: picture.x, y: picture.y, w: picture.w, h: picture.h * HUD};
  if (!touch) {
    assert.ok(['legend-beside', 'legend-under', 'legend-folded'].includes(l.layout), `${where}: layout ${l.layout}`);
    if (l.layout === 'legend-folded') {
      assert.strictEqual(l.legend, null, `${where}: the folded legend shows`);
      assert.ok(l.bar.some((b) => b.name === 'Keys'), `${where}: no Keys button`);
    } else {
      assert.ok(l.legend, `${where}: no legend`);
      assert.ok(inside(l.legend, vw, vh), `${where}: the legend leaves the window`);
      // Clear of the window's edges, its buttons too.
      for (const r of [l.legend, ...l.bar]) {
        const name = r === l.legend ? 'the legend' : `"${r.name}"`;
        assert.ok(inside(r, vw, vh, EDGE), `${where}: ${name} ${JSON.stringify([r.x, r.y, r.w, r.h])} lies within ` +
                                           `${EDGE} px of the window's edge`);
      }
      assert.ok(!overlap(l.legend, picture), `${where}: the legend covers the picture`);
      if (l.layout === 'legend-beside') assert.ok(l.legend.x >= picture.x + picture.w, `${where}: the legend is not beside`);
      else assert.ok(l.legend.y >= picture.y + picture.h, `${where}: the legend is not under`);
      // Each key beside what it does, in no more than three lines.
      for (const cells of l.rows) {
        assert.ok(Math.abs(cells[0].y - cells[1].y) < 1, `${where}: "${cells[0].name}" and its action are not a row`);
        for (const c of cells) assert.ok(c.h <= 3.2 * l.lineHeight, `${where}: "${c.name}" runs over ${c.h} pixels`);
      }
    }
    // The buttons beside the legend (or alone, folded): inside, off the
    // score and time, off the picture wherever the window has room.
    const roomy = vw - picture.w >= 2 * GAP + 110 || vh - picture.h >= 2 * GAP + 30;
    for (const b of l.bar) {
      assert.ok(inside(b, vw, vh), `${where}: "${b.name}" leaves the window`);
      assert.ok(!overlap(b, hud), `${where}: "${b.name}" covers the score and time`);
      if (roomy) assert.ok(!overlap(b, picture), `${where}: "${b.name}" covers the picture though there is room`);
    }
    return;
  }
  assert.ok(['beside', 'under', 'over'].includes(l.layout), `${where}: layout ${l.layout}`);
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

// No window at least as wide and as high as another shows a smaller
// picture. (On a touch screen, a window with no room for the controls
// beside or under even the smallest picture shows it as large as the window
// with the controls over its edges, which a slightly larger window with
// room for them clear of the picture may not match: those are left out.)
function checkGrowth(looks, ratio) {
  const clear = looks.filter((l) => l.layout !== 'over');
  for (const a of clear) {
    for (const b of clear) {
      if (a.vw <= b.vw && a.vh <= b.vh) {
        assert.ok(zoomOf(a, ratio) <= zoomOf(b, ratio),
                  `at ${ratio}: ${b.vw}x${b.vh} shows x${zoomOf(b, ratio)}, smaller than ${a.vw}x${a.vh}'s x${zoomOf(a, ratio)}`);
      }
    }
  }
}

module.exports = {look, check, checkGrowth, overlap, inside, HUD};
