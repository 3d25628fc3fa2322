// touch.test.js - the page on a phone, in Chromium's touch emulation (390 by
// 844 CSS pixels and the other way round, 3 device pixels to one): a whole
// game played by taps on the picture (touch.script) shows the desktop
// program's frames and keeps its files; the picture fills the screen by a
// whole number of device pixels with the on-screen controls beside or
// under it; the cross and B do what the arrow keys and X do (dpad.script).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  W, H, readScript, expectedFile, startBrowser, openGame, assertSameFrame, score, heard, play, runTo,
  waitForEnd, readFile, storedFile,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const phone = (width, height) => ({
  viewport: {width, height}, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
});

// Taps in place of the script's keys, on the element that stands for each.
// A tap is over at once: the page holds its key for the two frames the
// scripts hold it.
function tapInput(page, targets) {
  return async (step) => {
    if (!step.down) return;
    assert.strictEqual(step.frames, 2, 'a tap holds its key for two frames');
    assert.ok(targets[step.name], `nothing on the page stands for ${step.name}`);
    const box = await page.locator(targets[step.name]).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  };
}

const TARGETS = {
  z: '#tap', x: '[data-key="b"]', up: '[data-key="up"]', down: '[data-key="down"]',
  left: '[data-key="left"]', right: '[data-key="right"]', escape: '[data-key="quit"]',
};

// The picture at `zoom` device pixels per game pixel, the largest whole
// number that fits; it and the on-screen controls inside the viewport, the
// controls off the picture, each at least 48 CSS pixels; no sideways scroll;
// no keyboard legend.
async function checkLayout(page, zoom) {
  const look = await page.evaluate(() => {
    const rect = (el) => {
      const b = el.getBoundingClientRect();
      return {name: el.getAttribute('aria-label') || el.textContent, x: b.left, y: b.top, w: b.width, h: b.height};
    };
    return {
      ratio: devicePixelRatio, vw: innerWidth, vh: innerHeight, scrollW: document.documentElement.scrollWidth,
      picture: rect(document.getElementById('screen')),
      buttons: [...document.querySelectorAll('.touchpad button')].filter((b) => !b.hidden).map(rect),
      legend: getComputedStyle(document.getElementById('controls')).display,
    };
  });
  const {ratio, vw, vh, picture} = look;
  // Chromium lays out in 64ths of a CSS pixel and paints on whole device
  // pixels: 1280 / 3 CSS pixels lie within a 64th of a device pixel.
  const device = (css) => Math.abs(css * ratio - Math.round(css * ratio)) < 1 / 16 ? Math.round(css * ratio) : css * ratio;
  assert.strictEqual(device(picture.w), W * zoom, `the picture is ${picture.w * ratio} device pixels wide`);
  assert.strictEqual(device(picture.h), H * zoom, `the picture is ${picture.h * ratio} device pixels high`);
  assert.strictEqual(device(picture.x), Math.round(picture.x * ratio), 'the picture starts between device pixels');
  assert.ok(W * (zoom + 1) / ratio > vw || H * (zoom + 1) / ratio > vh, 'a larger picture would fit');
  const inside = (r) => r.x >= 0 && r.y >= 0 && r.x + r.w <= vw + 0.01 && r.y + r.h <= vh + 0.01;
  const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  assert.ok(inside(picture), `the picture ${JSON.stringify(picture)} leaves the ${vw}x${vh} viewport`);
  assert.ok(look.scrollW <= vw, `the page scrolls sideways (${look.scrollW} > ${vw})`);
  assert.strictEqual(look.legend, 'none', 'the keyboard legend shows on a phone');
  assert.ok(look.buttons.length >= 7, 'the on-screen controls are missing');
  for (const b of look.buttons) {
    assert.ok(b.w >= 48 && b.h >= 48, `"${b.name}" is ${b.w}x${b.h}`);
    assert.ok(inside(b), `"${b.name}" leaves the viewport`);
    assert.ok(!overlap(b, picture), `"${b.name}" covers the picture`);
    for (const other of look.buttons) {
      assert.ok(b === other || !overlap(b, other), `"${b.name}" covers "${other.name}"`);
    }
  }
}

for (const o of [
  {name: 'portrait', width: 390, height: 844, zoom: 3, turned: {width: 844, height: 390, zoom: 4}},
  {name: 'landscape', width: 844, height: 390, zoom: 4, turned: {width: 390, height: 844, zoom: 3}},
]) {
  test(`a phone in ${o.name}: a whole game by taps on the picture`, async () => {
    const context = await env.browser.newContext(phone(o.width, o.height));
    const page = await openGame(context, env.base);
    assert.strictEqual(await page.textContent('#message'), 'Tap to play');
    await checkLayout(page, o.zoom);

    await page.tap('#overlay');
    await runTo(page, 5);
    await checkLayout(page, o.zoom);
    const shots = await play(page, readScript('touch'), tapInput(page, TARGETS));
    for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name, 'touch');
    assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the swing did not score');
    assert.ok(await heard(page, '/se/hit1.wav'), 'the hit was not heard');

    // Quit by the on-screen button: the files are the desktop program's,
    // in memory and as the browser keeps them.
    await waitForEnd(page);
    for (const [file, expected] of [['/save/config', 'config'], ['/replay/0/replay_data_j0.dat', 'replay_data_j0.dat']]) {
      assert.deepStrictEqual(Buffer.from(await readFile(page, file)), expectedFile('touch', expected), file);
      assert.deepStrictEqual(Buffer.from(await storedFile(page, file)), expectedFile('touch', expected), `${file} kept`);
    }

    // Turned round, the picture and the controls fit again.
    await page.setViewportSize({width: o.turned.width, height: o.turned.height});
    await page.waitForFunction(([w]) => innerWidth === w, [o.turned.width]);
    // The page lays itself out again on the resize event, which a browser
    // sends with the next frame it draws, before that frame's animation
    // callbacks: the new width can be seen a frame before the event.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    await checkLayout(page, o.turned.zoom);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

test('the on-screen cross and B do what the arrow keys and X do; fingers press together', async () => {
  const context = await env.browser.newContext(phone(844, 390));
  const page = await openGame(context, env.base);
  await page.tap('#overlay');
  const shots = await play(page, readScript('dpad'), tapInput(page, {...TARGETS, z: '[data-key="a"]'}));
  for (const name of ['title', 'right', 'left', 'select', 'back']) assertSameFrame(shots[name], name, 'dpad');
  await waitForEnd(page);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), expectedFile('dpad', 'config'));

  // Two thumbs at once: a direction held, A pressed; both keys go down.
  const cdp = await context.newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return {x: b.x + b.width / 2, y: b.y + b.height / 2};
  };
  const right = {...await centre(TARGETS.right), id: 1};
  const a = {...await centre('[data-key="a"]'), id: 2};
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [right]});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [right, a]});
  const down = () => page.evaluate(() => [...document.querySelectorAll('.touchpad .down')].map((b) => b.dataset.key));
  assert.deepStrictEqual((await down()).sort(), ['a', 'right']);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [right]});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});

  // A real key hides the on-screen controls and shows the keyboard legend;
  // the next touch brings them back.
  const shown = () => page.evaluate(() => [
    getComputedStyle(document.getElementById('dpad')).display,
    getComputedStyle(document.getElementById('controls')).display]);
  await page.keyboard.press('Shift');
  assert.deepStrictEqual(await shown(), ['none', 'block']);
  await page.touchscreen.tap(5, 5);
  assert.deepStrictEqual(await shown(), ['block', 'none']);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
