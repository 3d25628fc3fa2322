// music.js - the music the page plays, for the tests of either driver (a
// page with evaluate): the samples of the buffer the page started for a
// piece, and their comparison with the desktop program's decoding.
'use strict';
const assert = require('node:assert');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits (in real time: the page decodes between its frames, on the
// browser's own tasks) until the page has started the buffer of the piece
// `file` (a path under sound/bgm/); resolves to its samples as 16-bit
// little-endian, interleaved, as the desktop's mixer takes them.
async function musicPlayed(page, file, seconds = 60) {
  for (let i = 0; i < seconds * 10; i++) {
    const samples = await page.evaluate((f) => {
      const info = SDL.audios.find((a) => a && a.source.endsWith(f));
      const buffer = info && info.webAudio && info.webAudio.decodedBuffer;
      if (!buffer || !window.startedSounds.includes(buffer)) return null;
      const channels = [];
      for (let c = 0; c < buffer.numberOfChannels; c++) channels.push(buffer.getChannelData(c));
      const out = new Int16Array(buffer.length * channels.length);
      for (let i = 0; i < buffer.length; i++) {
        for (let c = 0; c < channels.length; c++) {
          out[i * channels.length + c] = Math.max(-32768, Math.min(32767, Math.round(channels[c][i] * 32768)));
        }
      }
      const bytes = new Uint8Array(out.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {rate: buffer.sampleRate, channels: channels.length, data: btoa(s)};
    }, file);
    if (samples) return {...samples, data: Buffer.from(samples.data, 'base64')};
    await sleep(100);
  }
  throw new Error(`the page never started the music ${file}`);
}

// The page's samples against the desktop program's (raw 16-bit stereo at
// 44100 Hz, kovrin_music_pcm's output): the same length, and each sample
// the desktop's or next to it. The desktop's libvorbis is built with
// -ffast-math for x86-64, whose float sums come out a hair apart from the
// page's in a few places; a sample off by more, or more than one in a
// thousand off at all, is a fault of the page's decoding (another scale, a
// lost or doubled slice, the channels crossed).
function assertSameSamples(played, desktop) {
  assert.strictEqual(played.rate, 44100, 'the piece plays at another rate');
  assert.strictEqual(played.channels, 2, 'the piece plays with another number of channels');
  assert.strictEqual(played.data.length, desktop.length, 'the piece has another length than on the desktop');
  const samples = desktop.length / 2;
  let differ = 0;
  let most = 0;
  for (let i = 0; i < desktop.length; i += 2) {
    const d = Math.abs(played.data.readInt16LE(i) - desktop.readInt16LE(i));
    if (d) differ++;
    most = Math.max(most, d);
  }
  assert.ok(most <= 1 && differ * 1000 <= samples,
            `${differ} of ${samples} samples differ from the desktop's, by up to ${most}`);
  return {differ, samples};
}

module.exports = {musicPlayed, assertSameSamples};
