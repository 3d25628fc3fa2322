// music.js - the music the page plays, for the tests of either driver (a
// page with evaluate): the samples of the buffer the page started for a
// piece, and their comparison with the desktop program's decoding.
'use strict';
const assert = require('node:assert');
const {answered, sleep} = require('./helpers.js');

// The page decodes a piece as it plays, a couple of seconds ahead of what
// is heard; on the tests' clock, which stands still while a test looks,
// it would stop there. Asked before the piece starts, it decodes 40 s ahead
// (the longest piece is 29 s), in the same small buffers.
const hearWhole = (page) => page.evaluate(() => { Module.kovrinMusicAhead = 40; });

// Waits (in real time: the page decodes between its frames, on the
// browser's own tasks) until the page has started the buffers of the
// piece `file` (a path under sound/bgm/) from its first sample on, one after
// the other, up to the frame `to` of what it plays (the piece's length when
// left out; a looping piece goes on past it); resolves to the samples from
// the frame `from` on as 16-bit little-endian, interleaved, as the desktop's
// mixer takes them, and to the piece's length in frames.
async function musicPlayed(page, file, {from = 0, to = 0, seconds = 60} = {}) {
  for (let i = 0; i < seconds * 10; i++) {
    const samples = await answered(page.evaluate(([f, first, last]) => {
      const info = SDL.audios.find((a) => a && a.source.endsWith(f));
      const frames = info && info.kovrinMusic && info.kovrinMusic.frames;
      if (!frames) return null;
      const end = last || frames;
      // The buffers of the first time it was played, in the order heard.
      const mine = window.startedSounds.filter((b) => b && b.kovrinPiece === info.source);
      if (!mine.length) return null;
      const buffers = mine.filter((b) => b.kovrinStream === mine[0].kovrinStream);
      let at = 0;
      const parts = [];
      for (const b of buffers) {
        if (b.kovrinAt !== at) return null;  // not yet (or a buffer lost: the test times out)
        if (at + b.length > first) parts.push(b);
        at += b.length;
        if (at >= end) break;
      }
      if (at < end) return null;
      const channels = parts[0].numberOfChannels;
      const out = new Int16Array((end - first) * channels);
      let frame = parts[0].kovrinAt;
      let o = 0;
      for (const b of parts) {
        const planes = [];
        for (let c = 0; c < channels; c++) planes.push(b.getChannelData(c));
        for (let i = 0; i < b.length && frame < end; i++, frame++) {
          if (frame < first) continue;
          for (let c = 0; c < channels; c++) {
            out[o++] = Math.max(-32768, Math.min(32767, Math.round(planes[c][i] * 32768)));
          }
        }
      }
      const bytes = new Uint8Array(out.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {rate: parts[0].sampleRate, channels, frames, data: btoa(s)};
    }, [file, from, to]), `asked for the music ${file}`);
    if (samples) return {...samples, data: Buffer.from(samples.data, 'base64')};
    await sleep(100);
  }
  throw new Error(`the page never started the music ${file} from its first sample to frame ${to || 'its last'} ` +
                  `in ${seconds} s`);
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
