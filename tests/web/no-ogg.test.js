// no-ogg.test.js - the music in a browser that cannot decode Ogg (as
// Safari cannot): in Chromium, the page's decodeAudioData refuses Ogg data
// and canPlayType answers "" for it, from before the page loads. The title's
// piece must still start, and the buffer the page plays must hold the very
// samples the desktop program's SDL_mixer decodes from the same file
// (kovrin_music_pcm's, which scripts/test-web puts in KOVRIN_EXPECTED/music/).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {EXPECTED, readScript, startBrowser, prepare, waitForStart, clickAndPlay} = require('./helpers.js');
const {hearWhole, musicPlayed, assertSameSamples} = require('./music.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

test('without an Ogg decoder in the browser the title music plays the desktop samples', async (t) => {
  const context = await env.browser.newContext({viewport: {width: 1280, height: 800}});
  const page = await prepare(await context.newPage());
  await page.addInitScript(() => {
    window.oggRefused = 0;
    const isOgg = (data) => data instanceof ArrayBuffer && data.byteLength >= 4 &&
        String.fromCharCode(...new Uint8Array(data, 0, 4)) === 'OggS';
    const decode = BaseAudioContext.prototype.decodeAudioData;
    BaseAudioContext.prototype.decodeAudioData = function (data, done, fail) {
      if (!isOgg(data)) return decode.apply(this, arguments);
      window.oggRefused++;
      const refusal = new DOMException('Unable to decode audio data', 'EncodingError');
      if (fail) setTimeout(() => fail(refusal), 0);
      const answer = Promise.reject(refusal);
      answer.catch(() => {});
      return answer;
    };
    const canPlay = HTMLMediaElement.prototype.canPlayType;
    HTMLMediaElement.prototype.canPlayType = function (type) {
      return /ogg|vorbis/i.test(type) ? '' : canPlay.call(this, type);
    };
  });
  await page.goto(env.base);
  await waitForStart(page);
  await hearWhole(page);
  // The refusal is in place.
  assert.strictEqual(await page.evaluate(() => document.createElement('audio').canPlayType('audio/ogg; codecs="vorbis"')), '');

  // Past the logo to the title (browser.script's first 51 frames), which
  // starts its piece.
  await clickAndPlay(page, readScript('browser').filter((step) => step.polls <= 51));
  const samples = await musicPlayed(page, '/sound/bgm/02.ogg');
  const {differ, samples: all} = assertSameSamples(samples, fs.readFileSync(path.join(EXPECTED, 'music', '02.pcm')));
  t.diagnostic(`the title's piece: ${differ} of ${all} samples 1 apart from the desktop's, the rest equal`);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
