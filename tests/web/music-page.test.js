// music-page.test.js - the page's own music decoding in Chromium, as the
// decoder hands it out: the title's piece goes on past its last sample with
// the very samples the desktop program's SDL_mixer plays when it loops the
// piece (kovrin_music_pcm's two times over, which scripts/test-web puts in
// KOVRIN_EXPECTED/music/), and the buffers it is started in are short for
// the first (heard soon after the play) and longer after it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {EXPECTED, readScript, startBrowser, prepare, waitForStart, clickAndPlay, answered} = require('./helpers.js');
const {hearWhole, musicPlayed, assertSameSamples} = require('./music.js');

const RATE = 44100;
const PIECE = '/sound/bgm/02.ogg';

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

test('the title\'s piece loops on with the desktop\'s samples, in a short first buffer and longer ones after', async (t) => {
  const twice = fs.readFileSync(path.join(EXPECTED, 'music', '02-twice.pcm'));
  const frames = twice.length / 8;  // one time through, 16-bit stereo
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  t.after(() => context.close());
  const page = await prepare(await context.newPage());
  await page.goto(env.base);
  await waitForStart(page);
  await hearWhole(page);
  // Past the logo to the title, which starts its piece, looping.
  await clickAndPlay(page, readScript('browser').filter((step) => step.polls <= 51));

  // The last second before the loop point and the first three after it.
  const from = frames - RATE;
  const to = frames + 3 * RATE;
  const played = await musicPlayed(page, PIECE, {from, to});
  assert.strictEqual(played.frames, frames, 'the piece has another length than on the desktop');
  const {differ, samples} = assertSameSamples(played, twice.subarray(4 * from, 4 * to));
  t.diagnostic(`around the loop point: ${differ} of ${samples} samples 1 apart from the desktop's, the rest equal`);

  // The buffers of that first play, in the order started.
  const lengths = await answered(page.evaluate((f) => {
    const mine = window.startedSounds.filter((b) => b && b.kovrinPiece && b.kovrinPiece.endsWith(f));
    return mine.filter((b) => b.kovrinStream === mine[0].kovrinStream).map((b) => b.length);
  }, PIECE), 'asked for the music\'s buffers');
  assert.ok(lengths.length > 3, `${lengths.length} buffers`);
  // The first is heard soon after the play: it holds 50 ms at most.
  assert.ok(lengths[0] <= RATE / 20, `the first buffer holds ${lengths[0]} frames`);
  // Each start is a chance of a gap on a busy page: the rest (but the
  // last started, which may be cut short) hold a tenth of a second or more.
  const short = lengths.slice(1, -1).filter((n) => n < RATE / 10);
  assert.deepStrictEqual(short, [], `of ${lengths.length} buffers, some after the first are short`);
  assert.deepStrictEqual(page.errors, []);
});
