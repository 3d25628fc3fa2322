// gamepad.test.js - a stand-in gamepad (navigator.getGamepads replaced
// before the page loads, in the standard layout) that the browser reveals
// only after the game has started, as it does once a button is pressed: it
// plays browser.script to a scored hit with the desktop program's frames,
// is unplugged and revealed again at another place and plays on; its stick,
// cross and buttons do what the arrow keys, Z and X do (dpad.script).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  readScript, expectedFile, startBrowser, openGame, assertSameFrame, score, heard, play, runTo,
  waitForEnd, readFile,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

// Four places, none filled until the test plugs a pad in.
function standInPads() {
  const pads = [null, null, null, null];
  const blank = (index) => ({
    id: 'stand-in pad (STANDARD GAMEPAD)', index, connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
  });
  window.__pad = {
    plug(index) { pads[index] = blank(index); },
    unplug(index) { pads[index] = null; },
    button(index, b, down) {
      pads[index].buttons[b] = {pressed: down, touched: down, value: down ? 1 : 0};
      pads[index].timestamp++;
    },
    axis(index, a, value) {
      pads[index].axes[a] = value;
      pads[index].timestamp++;
    },
  };
  Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => pads.slice()});
}

// The script's keys on the pad at `place()`: a button, or an axis pushed to
// an end; Escape stays the keyboard's (a pad has no quit).
function padInput(page, place, controls) {
  return async (step) => {
    const control = controls[step.name];
    if (!control) {
      if (step.down) await page.keyboard.down(step.down);
      if (step.up) await page.keyboard.up(step.up);
      return;
    }
    const down = Boolean(step.down);
    await page.evaluate(([i, c, d]) => {
      if (c.button !== undefined) window.__pad.button(i, c.button, d);
      else window.__pad.axis(i, c.axis, d ? c.to : 0);
    }, [place(), control, down]);
  };
}

test('a pad revealed after the start plays, and plays on when plugged in again', async () => {
  const context = await env.browser.newContext({viewport: {width: 844, height: 390}, hasTouch: true,
                                                isMobile: true, deviceScaleFactor: 3});
  await context.addInitScript(standInPads);
  const page = await openGame(context, env.base);
  await page.tap('#overlay');
  await runTo(page, 10);
  assert.ok(await page.evaluate(() => document.documentElement.classList.contains('touching')));
  let place = 0;
  await page.evaluate(() => window.__pad.plug(0));

  const steps = readScript('browser');
  const input = padInput(page, () => place, {z: {button: 0}});
  const cut = steps.findIndex((s) => s.polls > 1000);
  const shots = await play(page, steps.slice(0, cut), input);
  for (const name of ['logo', 'title', 'cue', 'hit']) assertSameFrame(shots[name], name);
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the swing did not score');
  assert.ok(await heard(page, '/se/hit1.wav'), 'the hit was not heard');
  // The pad in use: the on-screen controls give way.
  assert.ok(!await page.evaluate(() => document.documentElement.classList.contains('touching')));

  // Unplugged, then back at another place.
  await runTo(page, 1000);
  await page.evaluate(() => window.__pad.unplug(0));
  await runTo(page, 1500);
  place = 2;
  await page.evaluate(() => window.__pad.plug(2));
  Object.assign(shots, await play(page, steps.slice(cut), input));
  assertSameFrame(shots.back, 'back');
  await waitForEnd(page);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), expectedFile('browser', 'config'));
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// The standard layout's cross: 12 up, 13 down, 14 left, 15 right; each
// direction both ways round, so that neither the stick nor the cross stands
// in for the other.
for (const c of [
  {name: 'the stick right, the cross left', right: {axis: 0, to: 1}, left: {button: 14}},
  {name: 'the cross right, the stick left', right: {button: 15}, left: {axis: 0, to: -1}},
]) {
  test(`${c.name} move; the right face button cancels`, async () => {
    const context = await env.browser.newContext();
    await context.addInitScript(standInPads);
    await context.addInitScript(() => window.addEventListener('load', () => window.__pad.plug(0)));
    const page = await openGame(context, env.base);
    await page.click('#overlay');
    const shots = await play(page, readScript('dpad'), padInput(page, () => 0, {
      right: c.right, left: c.left, z: {button: 0}, x: {button: 1},
    }));
    for (const name of ['title', 'right', 'left', 'select', 'back']) assertSameFrame(shots[name], name, 'dpad');
    await waitForEnd(page);
    assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), expectedFile('dpad', 'config'));
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}
