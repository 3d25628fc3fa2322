// axe.test.js - the page judged by axe-core (WCAG 2.1 A and AA rules) in
// every state, in Chromium on a desktop and on a phone: loading (the
// progress bar, the offer to play without saves), ready to start, each
// notice, the keys' legend opened, playing, another tab has the game, the
// game ended, and a load that failed. No violation in any.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const {
  startBrowser, prepare, waitForStart, waitForMessage, waitForEnd, runTo, message, advance, until,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const RULES = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// Every violation axe finds in the page as it is, said in one line each.
// (axe waits on timers, which run on the page's clock: the test moves it.)
async function violations(page) {
  if (!await page.evaluate(() => !!window.axe)) await page.evaluate(AXE);
  await page.evaluate((tags) => {
    window.__axe = null;
    window.axe.run(document, {runOnly: {type: 'tag', values: tags}, resultTypes: ['violations']}).then((result) => {
      window.__axe = result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    }, (e) => { window.__axe = [`axe failed: ${e.message}`]; });
  }, RULES);
  for (let i = 0; i < 1000; i++) {
    const done = await page.evaluate(() => window.__axe);
    if (done) return done;
    await advance(page, 4);
  }
  throw new Error('axe did not finish');
}

for (const size of [
  {name: 'desktop', viewport: {width: 1280, height: 800}},
  {name: 'phone', viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
]) {
  test(`${size.name}: no violation in any state`, async () => {
    const found = {};
    const judge = async (page, state) => {
      const v = await violations(page);
      if (v.length) found[state] = v;
    };
    const context = await env.browser.newContext(size);
    const page = await prepare(await context.newPage());
    // The pictures held back: the page stays loading until the test lets
    // them come.
    /** @type {(value?: any) => void} */
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    let asked = false;
    await page.route(/\/kovrin-data-[0-9a-f]+\.data$/, async (route) => {
      asked = true;
      await held;
      await route.continue();
    });
    await page.goto(env.base);
    await waitForMessage(page, (m) => m.startsWith('Loading'), 'said it loads');
    await judge(page, 'loading');
    await page.evaluate(() => Module.setStatus('Downloading data... (700000/2000000)'));
    await judge(page, 'loading, the progress bar');
    // The offer once the records are read: their coming takes it away, as
    // it should, and the pictures are still held back.
    await until(page, () => page.evaluate(() => !!Module.kovrinStorage && Module.kovrinStorage.state !== 'reading'),
                'read the records');
    await page.evaluate(() => Module.kovrinNews('slow'));
    await judge(page, 'loading, the offer to play without saves');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'nosave',
                       'the offer to play without saves is not where the keys are');
    await until(page, () => asked, 'the page never asked for the pictures the test holds back');
    release();
    await waitForStart(page);
    await judge(page, 'ready to start');

    for (const [what, detail] of [
      ['refused'], ['failing'], ['taken'], ['stale'], ['damaged', ['/save/config', '/replay/0/x']],
      ['sounds-missing', ['/sound/se/kan.wav']],
    ]) {
      await page.evaluate(([w, d]) => Module.kovrinNews(w, d), [what, detail]);
      assert.ok(await page.isVisible('#notice'), `the notice "${what}" is not shown`);
      await judge(page, `the notice "${what}"`);
      await page.click('#notice-close');
    }
    if (size.name === 'desktop') {
      await page.setViewportSize({width: 1024, height: 768});
      await page.click('#keys');
      await judge(page, 'the keys\' legend opened');
      await page.click('#keys');
      await page.setViewportSize(size.viewport);
    }

    await page.keyboard.press('z');
    await runTo(page, 60, false);
    await judge(page, 'playing');
    const other = await prepare(await context.newPage());
    await other.goto(env.base);
    await waitForMessage(other, (m) => /open in another tab/.test(m), 'said another tab has the game');
    await judge(other, 'another tab has the game');
    await other.close();

    await page.keyboard.down('Escape');
    await waitForEnd(page);
    await page.keyboard.up('Escape');
    await judge(page, 'ended');

    // A load that failed: the pictures cut short (in a context of its own: the
    // first one's worker would serve the whole piece).
    const failedContext = await env.browser.newContext(size);
    const failed = await prepare(await failedContext.newPage());
    await failed.route(/\/kovrin-data-[0-9a-f]+\.data$/, async (route) => {
      const response = await route.fetch();
      const body = await response.body();
      await route.fulfill({response, body: body.subarray(0, body.length >> 1)});
    });
    await failed.goto(env.base);
    // (Asked again for a minute first, on the page's clock.)
    await waitForMessage(failed, (m) => m.startsWith('The game stopped'), 'said it stopped', {step: 500, tries: 400});
    await judge(failed, 'the load failed');
    assert.match(await message(failed), /did not come whole/);

    assert.deepStrictEqual(found, {});
    assert.deepStrictEqual([...page.errors, ...failed.errors], []);
    await failedContext.close();
    await context.close();
  });
}
