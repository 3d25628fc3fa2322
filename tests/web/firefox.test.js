// firefox.test.js - the browser build in Debian's Firefox ESR, driven by
// puppeteer-core over WebDriver BiDi (it downloads no browser): the keyboard
// play of page.test.js on the same virtual clock, every shot frame the
// desktop program's, the hit scored and the records kept over a reload.
// Run by scripts/test-web:
//   KOVRIN_PAGE=build-web KOVRIN_EXPECTED=<kovrin_web_expected output> node --test
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../web/serve.js');
const {
  PAGE_DIR, assertBuilt, readScript, assertSameFrame, score, clickAndPlay, waitForStart, waitForEnd, reloadAndGoOn,
} = require('./helpers.js');

const FIREFOX = process.env.KOVRIN_FIREFOX || '/usr/bin/firefox-esr';

let server;
let browser;
let base;

test.before(async () => {
  assertBuilt();
  server = await serve(PAGE_DIR);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: true,
    extraPrefsFirefox: {'media.autoplay.default': 0},  // sound after the click, as a player's
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// One page of the game on a stopped clock, with every error it raises
// collected. Resolves once the page offers to start.
async function openGame() {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 800});
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'virtual-clock.js'), 'utf8'));
  await page.goto(base);
  return waitForStart(page);
}

test('Firefox shows the desktop frames, scores a hit and keeps the record over a reload', async () => {
  const page = await openGame();
  const shots = await clickAndPlay(page, readScript('browser'));
  for (const name of ['logo', 'title', 'cue', 'hit', 'back']) assertSameFrame(shots[name], name);
  assert.notDeepStrictEqual(score(shots.hit), score(shots.cue), 'the score did not change');

  await waitForEnd(page);
  assert.deepStrictEqual(page.errors, []);

  // The reload reads back the desktop program's bytes, and the next game
  // goes on from them.
  await reloadAndGoOn(page);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
