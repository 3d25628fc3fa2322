// touch.test.js - the page on a phone, in Chromium's touch emulation (390 by
// 844 CSS pixels and the other way round, 3 device pixels to one): a whole
// game played by taps on the picture (touch.script) shows the desktop
// program's frames and keeps its files; the picture fills the screen by a
// whole number of device pixels with the on-screen controls beside or
// under it; the cross and B do what the arrow keys and X do (dpad.script).
// A laptop with a touch screen shows what the input in use needs.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  W, H, readScript, expectedFile, startBrowser, openGame, assertSameFrame, score, heard, play, runTo,
  waitForEnd, readFile, storedFile, polls, advance,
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
      buttons: [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('.touchpad button'))].filter((b) => !b.hidden).map(rect),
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

test('the on-screen cross and B do what the arrow keys and X do', async () => {
  const context = await env.browser.newContext(phone(844, 390));
  const page = await openGame(context, env.base);
  await page.tap('#overlay');
  const shots = await play(page, readScript('dpad'), tapInput(page, {...TARGETS, z: '[data-key="a"]'}));
  for (const name of ['title', 'right', 'left', 'select', 'back']) assertSameFrame(shots[name], name, 'dpad');
  await waitForEnd(page);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), expectedFile('dpad', 'config'));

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

// Fingers on the controls, each as a list of touch events (CDP's, whose
// points are every finger still down): the keys that show pressed at once,
// and two frames on, when a key a finger left has been let go.
test('each finger holds the key under it; a thumb from the picture stays A', async () => {
  const context = await env.browser.newContext(phone(844, 390));
  const page = await openGame(context, env.base);
  await page.tap('#overlay');
  await runTo(page, 5);
  const cdp = await context.newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return {x: b.x + b.width / 2, y: b.y + b.height / 2};
  };
  const at = {picture: await centre('#tap'), a: await centre('[data-key="a"]')};
  for (const name of ['up', 'left', 'right']) at[name] = await centre(TARGETS[name]);
  const finger = (id, where) => ({...at[where], id});
  const down = async () => (await page.evaluate(
      () => [.../** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('.touchpad .down'))].map((b) => b.dataset.key))).sort();
  const frames = (n) => polls(page).then((done) => runTo(page, done + n));

  for (const g of [
    {name: 'two thumbs: a direction held, A pressed', touches: [
      ['touchStart', [[1, 'right']]], ['touchStart', [[1, 'right'], [2, 'a']]]],
    now: ['a', 'right'], later: ['a', 'right']},
    {name: 'a thumb slides from the picture onto the cross', touches: [
      ['touchStart', [[1, 'picture']]], ['touchMove', [[1, 'right']]]],
    now: ['a'], later: ['a']},
    {name: 'a thumb slides across the cross', touches: [
      ['touchStart', [[1, 'left']]], ['touchMove', [[1, 'up']]]],
    now: ['left', 'up'], later: ['up']},
  ]) {
    for (const [type, points] of g.touches) {
      await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: /** @type {Array<[number, string]>} */ (points).map(([id, where]) => finger(id, where))});
    }
    assert.deepStrictEqual(await down(), g.now, g.name);
    await frames(2);
    assert.deepStrictEqual(await down(), g.later, `${g.name}, two frames on`);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await frames(2);
    assert.deepStrictEqual(await down(), [], `${g.name}: a key stays held after the fingers left`);
  }
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// The game samples its keys once a frame, and a tap may be over before the
// next sample: the page holds a tapped key through two of the game's
// samples. A tap may land between two frames, or in the turn the game gives
// the browser within a long frame (more than 100 ms without a wait), before
// that frame's events are pumped. `window.__sampled` notes, for each frame,
// whether Z is down in the keyboard state the game's next sample reads.
test('a tap holds its key through two of the game\'s samples, also in the pause of a long frame', async () => {
  const context = await env.browser.newContext(phone(844, 390));
  const page = await openGame(context, env.base);
  await page.tap('#overlay');
  await runTo(page, 40);  // past the logo, on the title
  await page.evaluate(() => {
    const Z = 122;  // the emulation's code of the Z key
    window.__sampled = [];
    window.__longFrameAt = -1;
    // The game's clocks jump on in the frame after __longFrameAt: a long
    // frame. Its turn for the browser (a zero timer) is held for the test.
    let extra = 0;
    const now = performance.now.bind(performance);
    const dateNow = Date.now.bind(Date);
    performance.now = () => now() + extra;
    Date.now = () => dateNow() + extra;
    let frames = Module.kovrinFrames;
    Object.defineProperty(Module, 'kovrinFrames', {
      configurable: true,
      get: () => frames,
      set(n) {
        frames = n;
        window.__sampled[n] = Module.HEAP8[SDL.keyboardState + Z] !== 0;
        if (n !== window.__longFrameAt) return;
        extra += 150;
        const setTimeout = window.setTimeout;
        /** @type {any} */ (window).setTimeout = (fn, ms, ...args) => {
          if (ms) return setTimeout(fn, ms, ...args);
          window.setTimeout = setTimeout;
          window.__pause = () => setTimeout(fn, ms, ...args);
          return 0;
        };
      },
    });
  });
  const cdp = await context.newCDPSession(page);
  const b = await page.locator('#tap').boundingBox();
  const point = {x: b.x + b.width / 2, y: b.y + b.height / 2, id: 1};
  const tap = async () => {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  };

  for (const c of [{name: 'between two frames', long: false}, {name: 'in the pause of a long frame', long: true}]) {
    const from = await polls(page);
    if (c.long) {
      await page.evaluate((n) => { window.__longFrameAt = n; }, from + 1);
      await advance(page, 16);
      // The long frame is over, its events not yet pumped.
      assert.strictEqual(await polls(page), from + 1, 'the long frame did not stop for its turn');
      assert.ok(await page.evaluate(() => typeof window.__pause === 'function'), 'the long frame gave no turn');
      await tap();
      await page.evaluate(() => window.__pause());
      await advance(page, 0);
    } else {
      await tap();
    }
    await runTo(page, from + 8, false);
    const sampled = await page.evaluate((f) => window.__sampled.slice(f + 1, f + 8), from);
    assert.strictEqual(sampled.filter(Boolean).length, 2, `${c.name}: Z held in the samples ${JSON.stringify(sampled)}`);
    assert.ok(sampled.lastIndexOf(true) - sampled.indexOf(true) === 1, `${c.name}: not two samples running`);
  }
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// A laptop with a touch screen: its main pointer is the touchpad or a
// mouse, touch is there too. The page shows the keys' legend and the
// desktop's prompt until a touch comes, the on-screen controls from then
// on; a mouse click on one of them presses its key; the mouse elsewhere
// brings the legend back, the next touch the controls.
test('a touch laptop: mouse, then touch, then mouse, then touch', async () => {
  const context = await env.browser.newContext({viewport: {width: 1366, height: 768}, hasTouch: true});
  await context.addInitScript(() => {
    const media = window.matchMedia.bind(window);
    const laptop = {'(pointer: coarse)': false, '(pointer: fine)': true, '(any-pointer: fine)': true, '(hover: hover)': true};
    window.matchMedia = (query) => (query in laptop ? {...media(query), media: query, matches: laptop[query]} : media(query));
  });
  const page = await openGame(context, env.base);
  const shown = () => page.evaluate(() => ({
    pad: getComputedStyle(document.getElementById('dpad')).display !== 'none',
    legend: getComputedStyle(document.getElementById('controls')).display !== 'none',
    layout: document.documentElement.dataset.layout,
  }));
  const X = 120;  // the emulation's code of the X key
  const held = (code) => page.evaluate((c) => Module.HEAP8[SDL.keyboardState + c] !== 0, code);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return [b.x + b.width / 2, b.y + b.height / 2];
  };
  const frames = (n) => polls(page).then((done) => runTo(page, done + n));

  assert.strictEqual(await page.textContent('#message'), 'Click to play');
  assert.deepStrictEqual(await shown(), {pad: false, legend: true, layout: 'legend-beside'});
  await page.mouse.click(...await centre('#answer'));
  await runTo(page, 5, false);
  assert.deepStrictEqual(await shown(), {pad: false, legend: true, layout: 'legend-beside'});

  // A touch on the page's edge (not a control): the on-screen controls.
  await page.touchscreen.tap(3, 3);
  assert.deepStrictEqual(await shown(), {pad: true, legend: false, layout: 'beside'});
  // The mouse on B presses X for as long as it is held.
  await page.mouse.move(...await centre('[data-key="b"]'));
  await page.mouse.down();
  await frames(3);
  assert.ok(await held(X), 'a click on B does not press X');
  assert.ok((await shown()).pad, 'a click on B hid the on-screen controls');
  await page.mouse.up();
  await frames(3);
  assert.ok(!(await held(X)), 'X is still held after the mouse let go of B');

  // The mouse elsewhere: the legend again; a touch: the controls again.
  await page.mouse.click(3, 3);
  assert.deepStrictEqual(await shown(), {pad: false, legend: true, layout: 'legend-beside'});
  await page.touchscreen.tap(3, 3);
  assert.deepStrictEqual(await shown(), {pad: true, legend: false, layout: 'beside'});
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// A tablet with a mouse plugged in (its main pointer the touch screen): the
// first click on "Tap to play" starts the game, and the keys' legend takes
// the controls' place.
test('a touch-first device: the first mouse click on "Tap to play" starts the game', async () => {
  const context = await env.browser.newContext(phone(1024, 768));
  const page = await openGame(context, env.base);
  assert.strictEqual(await page.textContent('#message'), 'Tap to play');
  const box = await page.locator('#answer').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await runTo(page, 10, false);
  assert.deepStrictEqual(await page.evaluate(() => ({
    overlay: document.getElementById('overlay').hidden,
    touching: document.documentElement.classList.contains('touching'),
  })), {overlay: true, touching: false});
  await context.close();
});
