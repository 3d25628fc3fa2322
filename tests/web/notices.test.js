// notices.test.js - the page's notices (storage refused, failing, records
// left out) cover nothing: in every layout, on small phones held sideways
// too, no notice lies over the picture's score and time or over any
// control, whose middles still answer a tap (Quit ends the game); where the
// window has room off the picture, the notice lies there. A notice
// can be closed, and stays closed for the visit, over "play again" too; a
// notice of another kind shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  startBrowser, openGame, notice, runTo, waitForEnd, waitForStart, advance, sleep,
} = require('./helpers.js');
const {overlap, HUD} = require('./layout.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const refuseStorage = () => {
  Object.defineProperty(window, 'indexedDB', {
    get() { throw new DOMException('storage refused', 'SecurityError'); },
  });
};

// The notice's box, every control shown and the score and time's band, and
// what answers at the middle of each control and at points of the score and
// the time (game pixels: the words and the digits).
const look = (page) => page.evaluate((hud) => {
  const rect = (el) => {
    const b = el.getBoundingClientRect();
    return {x: b.left, y: b.top, w: b.width, h: b.height};
  };
  const shown = (el) => !el.hidden && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' &&
                        el.getBoundingClientRect().width > 0;
  const box = document.getElementById('notices') || document.getElementById('notice');  // (or a page without the box)
  const picture = rect(document.getElementById('screen'));
  const controls = [...document.querySelectorAll('button')].filter((b) => shown(b) && !box.contains(b)).map((b) => {
    const r = rect(b);
    const at = document.elementFromPoint(r.x + r.w / 2, r.y + r.h / 2);
    return {name: b.getAttribute('aria-label') || b.textContent, ...r, answers: !!at && (at === b || b.contains(at))};
  });
  const points = [[35, 15], [165, 14], [30, 45], [160, 45]].map(([x, y]) => {
    const at = document.elementFromPoint(picture.x + picture.w * x / 320, picture.y + picture.h * y / 240);
    return {x, y, at: at ? at.id || at.tagName : null};
  });
  return {notice: shown(box) ? rect(box) : null, picture, hud: {...picture, h: picture.h * hud}, controls, points};
}, HUD);

// `off`: the window has room for the notice off the picture, where it
// goes rather than over the picture's lower part.
function checkClear(l, where, off = false) {
  assert.ok(l.notice, `${where}: no notice`);
  if (off) assert.ok(!overlap(l.notice, l.picture), `${where}: the notice lies over the picture though there is room off it`);
  assert.ok(!overlap(l.notice, l.hud), `${where}: the notice covers the score and time`);
  for (const c of l.controls) {
    assert.ok(!overlap(l.notice, c), `${where}: the notice covers "${c.name}"`);
    assert.ok(c.answers, `${where}: "${c.name}" does not answer at its middle`);
  }
  for (const p of l.points) {
    assert.ok(['screen', 'tap', 'overlay', 'message'].includes(p.at), `${where}: (${p.x}, ${p.y}) of the picture is ${p.at}`);
  }
}

const LONG = ['/save/a-record-with-a-long-name', '/save/another-record-with-a-long-name', '/replay/0/a-third-one'];

for (const c of [
  {width: 480, height: 320, ratio: 1, touch: true},
  {width: 568, height: 320, ratio: 1, touch: true},
  {width: 390, height: 844, ratio: 3, touch: true},
  {width: 640, height: 480, ratio: 1, touch: false},
  {width: 1024, height: 768, ratio: 1, touch: false},
  {width: 1366, height: 768, ratio: 1, touch: false, off: true},
]) {
  const where = `${c.width}x${c.height}${c.touch ? ' touch' : ''}`;
  test(`${where}: storage refused, then records left out: the notices cover nothing; Quit ends the game`, async () => {
    const context = await env.browser.newContext({
      viewport: {width: c.width, height: c.height}, deviceScaleFactor: c.ratio, isMobile: c.touch, hasTouch: c.touch,
    });
    await context.addInitScript(refuseStorage);
    const page = await openGame(context, env.base);
    assert.match(await notice(page), /does not keep your records/);
    checkClear(await look(page), `${where}, ready to start`, c.off);

    if (c.touch) {
      const b = await page.locator('#overlay').boundingBox();
      await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
    } else {
      await page.keyboard.press('z');
    }
    await runTo(page, 120, false);
    checkClear(await look(page), `${where}, playing`, c.off);
    await page.evaluate((names) => Module.kovrinNews('damaged', names), LONG);
    checkClear(await look(page), `${where}, playing, records left out`, c.off);

    if (c.touch) {
      const q = await page.locator('[data-key="quit"]').boundingBox();
      await page.touchscreen.tap(q.x + q.width / 2, q.y + q.height / 2);
    } else {
      await page.keyboard.down('Escape');
    }
    await waitForEnd(page);
    if (!c.touch) await page.keyboard.up('Escape');
    checkClear(await look(page), `${where}, ended`, c.off);
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

test('a closed notice stays closed for the visit; a new kind shows', async () => {
  const context = await env.browser.newContext({viewport: {width: 568, height: 320}, isMobile: true, hasTouch: true});
  await context.addInitScript(refuseStorage);
  const page = await openGame(context, env.base);
  assert.match(await notice(page), /does not keep your records/);
  const close = await page.locator('#notice-close').boundingBox();
  await page.touchscreen.tap(close.x + close.width / 2, close.y + close.height / 2);
  assert.strictEqual(await notice(page), '', 'the notice did not close');
  assert.match(await page.evaluate(() => document.getElementById('message').textContent), /Tap to play/,
               'closing the notice started the game');

  // Played and ended, the page loads anew: the same visit.
  const b = await page.locator('#overlay').boundingBox();
  await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  await runTo(page, 40, false);
  const q = await page.locator('[data-key="quit"]').boundingBox();
  await page.touchscreen.tap(q.x + q.width / 2, q.y + q.height / 2);
  await waitForEnd(page);
  const again = await page.locator('#answer').boundingBox();
  await page.touchscreen.tap(again.x + again.width / 2, again.y + again.height / 2);
  await waitForStart(page);
  for (let i = 0; i < 10; i++) {
    await advance(page, 100);
    await sleep(10);
  }
  assert.strictEqual(await notice(page), '', 'the closed notice is back');
  await page.evaluate(() => Module.kovrinNews('failing'));
  assert.match(await notice(page), /Saving in this browser has stopped working/);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
