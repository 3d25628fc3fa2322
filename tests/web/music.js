// music.js - the music the page plays, for the tests of either driver (a
// page with evaluate): the samples of the buffer the page started for a
// piece, and their comparison with the desktop program's decoding.
'use strict';
const assert = require('node:assert');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page decodes a piece as it plays, a couple of seconds ahead of what
// is heard; on the tests' clock, which stands still while a test looks,
// it would stop there. Asked before the piece starts, it decodes 40 s ahead
// (the longest piece is 29 s), in the same small buffers.
const hearWhole = (page) => page.evaluate(() => { Module.kovrinMusicAhead = 40; });

// Waits (in real time: the page decodes between its frames, on the
// browser's own tasks) until the page has started the buffers of the
// piece `file` (a path under sound/bgm/) from its first sample to its last,
// one after the other; resolves to those samples as 16-bit little-endian,
// interleaved, as the desktop's mixer takes them.
async function musicPlayed(page, file, seconds = 60) {
  for (let i = 0; i < seconds * 10; i++) {
    const samples = await page.evaluate((f) => {
      const info = SDL.audios.find((a) => a && a.source.endsWith(f));
      const frames = info && info.kovrinMusic && info.kovrinMusic.frames;
      if (!frames) return null;
      // The buffers of the first time it was played, in the order heard.
      const mine = window.startedSounds.filter((b) => b && b.kovrinPiece === info.source);
      if (!mine.length) return null;
      const buffers = mine.filter((b) => b.kovrinStream === mine[0].kovrinStream);
      let at = 0;
      const parts = [];
      for (const b of buffers) {
        if (b.kovrinAt !== at) return null;  // not yet (or a buffer lost: the test times out)
        parts.push(b);
        at += b.length;
        if (at >= frames) break;
      }
      if (at < frames) return null;
      const channels = parts[0].numberOfChannels;
      const out = new Int16Array(frames * channels);
      let frame = 0;
      for (const b of parts) {
        const planes = [];
        for (let c = 0; c < channels; c++) planes.push(b.getChannelData(c));
        for (let i = 0; i < b.length && frame < frames; i++, frame++) {
          for (let c = 0; c < channels; c++) {
            out[frame * channels + c] = Math.max(-32768, Math.min(32767, Math.round(planes[c][i] * 32768)));
          }
        }
      }
      const bytes = new Uint8Array(out.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {rate: parts[0].sampleRate, channels, data: btoa(s)};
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

module.exports = {hearWhole, musicPlayed, assertSameSamples};
