// music-slow.test.js - the title's piece played while its file is still
// coming, in Chromium: a stand-in host in front of web/serve.js sends the
// piece's late file slowly, its first part, then nothing for a while, then
// the rest in small parts. The hold begins once the piece has started, so
// that the decoding runs out of bytes however long the page took to reach
// the title. The piece starts before its file is whole, its
// decoding waits out the hold and goes on, and what is played, put
// together again, is every sample the desktop program's SDL_mixer decodes
// from the file, once (kovrin_music_pcm's, in KOVRIN_EXPECTED/music/).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const {serve} = require('../../web/serve.js');
const {PAGE_DIR, EXPECTED, readScript, prepare, waitForStart, clickAndPlay, CHROMIUM, sleep} = require('./helpers.js');
const {hearWhole, musicPlayed, assertSameSamples} = require('./music.js');
const {chromium} = require('playwright-core');

const PIECE = path.join(__dirname, '../../assets/sound/bgm/02.ogg');
const FIRST = 30000;  // the headers and a couple of seconds of music
const HOLD_MS = 2000;  // from the piece's first buffer on
const PART = 16000;
const EVERY_MS = 150;

// The page's files that carry the title's piece: its bytes as they are,
// or gzipped (a copy the page may fetch instead, to expand itself).
function pieceFiles(dir) {
  const piece = fs.readFileSync(PIECE);
  return fs.readdirSync(dir).filter((name) => {
    const file = path.join(dir, name);
    if (!fs.statSync(file).isFile() || fs.statSync(file).size > 2 * piece.length) return false;
    const bytes = fs.readFileSync(file);
    if (bytes.equals(piece)) return true;
    try {
      return zlib.gunzipSync(bytes).equals(piece);
    } catch (e) {
      return false;
    }
  });
}

// Passes every request to the page's server; the piece's file it sends as
// above, counting what it has sent (`sent`, of `whole`), its hold begun by
// `started()`.
async function slowHost(inner) {
  const names = pieceFiles(PAGE_DIR);
  assert.ok(names.length, 'no file of the page holds the title\'s piece');
  /** @type {{sent: number, whole: number, started: () => void, server?: any, base?: string}} */
  const host = {sent: 0, whole: 0, started: () => {}};
  const started = new Promise((resolve) => { host.started = () => resolve(undefined); });
  host.server = http.createServer((req, res) => {
    const ask = http.request({host: '127.0.0.1', port: inner.address().port, path: req.url, method: req.method,
                              headers: {...req.headers, 'accept-encoding': 'identity'}}, (answer) => {
      if (!names.some((name) => req.url.split('?')[0].endsWith(`/${name}`)) || answer.statusCode !== 200) {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
        return;
      }
      const parts = [];
      answer.on('data', (c) => parts.push(c));
      answer.on('end', async () => {
        const body = Buffer.concat(parts);
        host.whole = body.length;
        const headers = {...answer.headers, 'content-length': String(body.length)};
        delete headers['content-encoding'];
        res.writeHead(200, headers);
        let at = 0;
        const send = (n) => {
          res.write(body.subarray(at, at + n));
          at = Math.min(body.length, at + n);
          host.sent = at;
        };
        send(FIRST);
        await started;
        await sleep(HOLD_MS);
        while (at < body.length) {
          send(PART);
          await sleep(EVERY_MS);
        }
        res.end();
      });
    });
    req.pipe(ask);
  });
  await new Promise((resolve) => host.server.listen(0, '127.0.0.1', resolve));
  host.base = `http://127.0.0.1:${host.server.address().port}/`;
  return host;
}

test('the title\'s piece plays from its first bytes while its file comes slowly and held, every sample once', async (t) => {
  const inner = await serve(PAGE_DIR);
  const host = await slowHost(inner);
  const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
  try {
    const context = await browser.newContext({viewport: {width: 1280, height: 800}});
    const page = await prepare(await context.newPage());
    // When each of the piece's buffers was started, on the audio clock
    // (which runs in real time, as the host's holding does).
    await page.addInitScript(() => {
      window.pieceStarts = [];
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        const buffer = /** @type {any} */ (this.buffer);
        if (buffer && buffer.kovrinPiece) window.pieceStarts.push(this.context.currentTime);
        return start.apply(this, args);
      };
    });
    await page.goto(host.base);
    await waitForStart(page);
    if (!(await page.evaluate(() => !!(Module.kovrinLate && Module.kovrinLate.chunks)))) {
      t.skip('this page hands the music no bytes before its file is whole (no Module.kovrinLate.chunks)');
      return;
    }
    await hearWhole(page);
    // Past the logo to the title, which plays its piece.
    await clickAndPlay(page, readScript('browser').filter((step) => step.polls <= 51));
    let sentAtFirst = -1;
    for (let i = 0; i < 500 && sentAtFirst < 0; i++) {
      if (await page.evaluate(() => window.pieceStarts.length > 0)) sentAtFirst = host.sent;
      else await sleep(10);
    }
    host.started();
    assert.ok(sentAtFirst >= 0, 'the title\'s piece never started');
    assert.ok(host.whole > 0, 'the page did not ask the host for the title\'s piece');
    assert.ok(sentAtFirst < host.whole, `the piece started only once its file was whole (${sentAtFirst} bytes)`);
    const played = await musicPlayed(page, '/sound/bgm/02.ogg');
    const {differ, samples} = assertSameSamples(played, fs.readFileSync(path.join(EXPECTED, 'music', '02.pcm')));
    // The decoding waited while the file was held: one long pause between
    // two of its buffers.
    const starts = await page.evaluate(() => window.pieceStarts);
    let longest = 0;
    for (let i = 1; i < starts.length; i++) longest = Math.max(longest, starts[i] - starts[i - 1]);
    assert.ok(longest >= HOLD_MS / 1000 / 2, `no wait for the held bytes: ${longest} s at most between two buffers`);
    t.diagnostic(`started with ${sentAtFirst} of ${host.whole} bytes in; ${differ} of ${samples} samples 1 apart ` +
                 'from the desktop\'s, the rest equal');
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  } finally {
    host.started();
    await browser.close();
    host.server.close();
    inner.close();
  }
});
