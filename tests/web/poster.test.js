// poster.test.js - the game's picture from the first paint, in Chromium:
// with nothing but the page itself come (every other file held), the
// picture's place already shows the game's title screen, pixel for pixel
// the frame the desktop program draws (kovrin_web_expected's title.rgb),
// each game pixel a square of whole device pixels, painted with the page's
// first paint, dimmed under the message; and once the files come and the
// game starts, its canvas is exactly where and as large as the picture
// was: nothing moves. Windows of desktops and phones, 1 to 3 device pixels
// to one; in Firefox too, the picture's place the title pixel for pixel.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const zlib = require('node:zlib');
const fs = require('node:fs');
const {serve} = require('../../web/serve.js');
const {W, H, EXPECTED, PAGE_DIR, DRIVERS, startBrowser, prepare, waitForStart, runTo, sleep} = require('./helpers.js');
const {startByKey} = require('./keys.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

// A screenshot's pixels (Chromium's PNG: 8-bit RGB or RGBA, filtered rows).
function decodePng(png) {
  assert.strictEqual(png.toString('latin1', 1, 4), 'PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.strictEqual(body[8], 8, 'a screenshot of another depth');
      channels = {2: 3, 6: 4}[body[9]];
      assert.ok(channels, `a screenshot of colour type ${body[9]}`);
    }
    if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? px[y * stride + i - channels] : 0;
      const b = y ? px[(y - 1) * stride + i] : 0;
      const c = y && i >= channels ? px[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a);
      const pb = Math.abs(p - b);
      const pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const add = [0, a, b, (a + b) >> 1, paeth][filter];
      px[y * stride + i] = (line[i] + add) & 255;
    }
  }
  return {width, height, at: (x, y) => [...px.subarray(y * stride + x * channels, y * stride + x * channels + 3)]};
}

// The picture's place in a screenshot (device pixels) is the title,
// pixel for pixel: each game pixel's middle.
function assertTitleShown(shot, place, ratio, zoom, title, name) {
  let differ = 0;
  const seen = [];
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const [r, g, b] = shot.at(Math.round(place.x * ratio) + Math.floor((x + 0.5) * zoom),
                                Math.round(place.y * ratio) + Math.floor((y + 0.5) * zoom));
      const i = 3 * (y * W + x);
      if (Math.abs(r - title[i]) > 1 || Math.abs(g - title[i + 1]) > 1 || Math.abs(b - title[i + 2]) > 1) {
        differ++;
        if (seen.length < 5) seen.push([x, y, [r, g, b], [...title.subarray(i, i + 3)]]);
      }
    }
  }
  assert.strictEqual(differ, 0, `${name}: ${differ} of the picture's pixels are not the title's, ` +
                                `such as (x, y, shown, title's) ${JSON.stringify(seen)}`);
}

const WINDOWS = [
  {width: 1280, height: 720, ratio: 1, touch: false},
  {width: 1366, height: 768, ratio: 1.5, touch: false},
  {width: 800, height: 600, ratio: 2, touch: false},
  {width: 390, height: 844, ratio: 3, touch: true},
  {width: 844, height: 390, ratio: 3, touch: true},
  {width: 480, height: 320, ratio: 1, touch: true},
];

const picture = (page) => page.evaluate(() => {
  const b = document.getElementById('screen').getBoundingClientRect();
  return {x: b.left, y: b.top, w: b.width, h: b.height, layout: document.documentElement.dataset.layout};
});

for (const win of WINDOWS) {
  const name = `${win.width}x${win.height} at ${win.ratio}${win.touch ? ', touch' : ''}`;
  test(`${name}: the game's title from the first paint, where and as large as the game`, async () => {
    const title = fs.readFileSync(path.join(EXPECTED, 'title.rgb'));
    const context = await env.browser.newContext({
      viewport: {width: win.width, height: win.height}, deviceScaleFactor: win.ratio, isMobile: win.touch,
      hasTouch: win.touch,
    });
    const page = await prepare(await context.newPage());
    // Only the page comes: its script, program and pictures wait.
    const held = [];
    await page.route('**/*', (route) => {
      const url = new URL(route.request().url());
      if (url.pathname === '/' || url.pathname === '/index.html') return route.continue();
      held.push(route);
      return undefined;
    });
    await page.goto(env.base, {waitUntil: 'commit'});
    // The poster's paint (element timing) and the page's first, once both
    // are there (the page's timers stand still: frames only).
    let painted = null;
    for (let i = 0; i < 200 && !painted; i++) {
      painted = await page.evaluate(() => new Promise((done) => {
        new PerformanceObserver((list) => {
          // (Element timing's entries: identifier, renderTime.)
          const poster = /** @type {any} */ (list.getEntries().find((e) => /** @type {any} */ (e).identifier === 'poster'));
          const first = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint');
          if (poster && first) done({poster: poster.renderTime, first: first.startTime});
        }).observe({type: 'element', buffered: true});
        requestAnimationFrame(() => requestAnimationFrame(() => done(null)));
      })).catch(() => null);
      if (!painted) await sleep(10);
    }
    assert.ok(painted, `${name}: the poster was never painted`);
    assert.ok(painted.poster <= painted.first + 1,
              `${name}: the poster was painted at ${painted.poster} ms, after the first paint (${painted.first} ms)`);
    assert.ok(held.length > 0 && held.every((r) => !/\/$|index\.html$/.test(r.request().url())));

    const before = await picture(page);
    // (Positions and sizes come back in the layout's units, 1/64 of a CSS pixel.)
    const zoom = Math.round(before.w * win.ratio / W);
    assert.ok(zoom >= 1 && Math.abs(before.w * win.ratio - W * zoom) < 0.1, `${name}: ${before.w} CSS pixels wide`);
    assert.ok(Math.abs(before.h * win.ratio - H * zoom) < 0.1, `${name}: not 4 by 3`);
    for (const v of [before.x, before.y]) {
      assert.ok(Math.abs(v * win.ratio - Math.round(v * win.ratio)) < 0.1, `${name}: off the device pixels at ${v}`);
    }
    // Dimmed under the message: the page's cover over it, translucent.
    const cover = await page.evaluate(() => {
      const o = document.getElementById('overlay');
      const b = o.getBoundingClientRect();
      return {x: b.left, y: b.top, w: b.width, h: b.height, shown: !o.hidden, background: getComputedStyle(o).backgroundColor};
    });
    assert.ok(cover.shown, name);
    assert.deepStrictEqual([cover.x, cover.y, cover.w, cover.h], [before.x, before.y, before.w, before.h], name);
    const alpha = Number((cover.background.match(/rgba\(0, 0, 0, ([\d.]+)\)/) || [])[1]);
    assert.ok(alpha >= 0.3 && alpha <= 0.9, `${name}: the cover is ${cover.background}`);
    // Under the cover (and whatever else lies over it in a small window:
    // the controls, the footer), pixel for pixel the game's title screen.
    const over = '#overlay, .touchpad, #controls, footer { visibility: hidden !important; }';
    await page.addStyleTag({content: over});
    assertTitleShown(decodePng(await page.screenshot({scale: 'device'})), before, win.ratio, zoom, title, name);

    // The rest comes; the game starts where the picture was.
    await page.evaluate((look) => document.querySelectorAll('style').forEach((s) => {
      if (s.textContent === look) s.remove();
    }), over);
    for (const route of held) await route.continue();
    await page.unroute('**/*');
    await waitForStart(page);
    assert.deepStrictEqual(await picture(page), before, `${name}: the picture moved before the game started`);
    await startByKey(page, 'Enter');
    await runTo(page, 30, false);
    assert.deepStrictEqual(await picture(page), before, `${name}: the game is not where its picture was`);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

test('Firefox: the picture\'s place shows the title before the game starts, where and as large as the game', async () => {
  const title = fs.readFileSync(path.join(EXPECTED, 'title.rgb'));
  const server = await serve(PAGE_DIR);
  const browser = await DRIVERS.firefox.launch();
  try {
    for (const [width, height, ratio] of [[1280, 720, 1], [800, 600, 2]]) {
      const name = `Firefox, ${width}x${height} at ${ratio}`;
      const page = await DRIVERS.firefox.open(browser, `http://127.0.0.1:${server.address().port}/`,
                                              {width, height, deviceScaleFactor: ratio});
      await waitForStart(page);
      const before = await picture(page);
      const zoom = Math.round(before.w * ratio / W);
      assert.ok(zoom >= 1 && Math.abs(before.w * ratio - W * zoom) < 0.1, `${name}: ${before.w} CSS pixels wide`);
      await page.addStyleTag({content: '#overlay, #controls, footer { visibility: hidden !important; }'});
      const shot = decodePng(Buffer.from(await page.screenshot()));
      assert.strictEqual(shot.width, width * ratio, `${name}: a screenshot of another scale`);
      assertTitleShown(shot, before, ratio, zoom, title, name);
      await page.done();
    }
  } finally {
    await browser.close();
    server.close();
  }
});
