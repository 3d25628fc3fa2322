// webdriver.js - WebKit for the browser tests: Debian's WebKitWebDriver
// (W3C WebDriver over HTTP, spoken here with node's fetch) driving
// WebKitGTK's MiniBrowser (--automation) on an Xvfb display of its own.
// startWebKit() gives a page with what helpers.js asks of one (evaluate,
// click, keyboard, reload), so the tests of the other two browsers'
// helpers play it the same way.
//
// WebDriver has no way to put a script into a page before the page's own,
// which the test's clock must be: the page is served from a copy of the
// built folder whose index.html starts with virtual-clock.js and the
// test's watch on the sounds started and the errors raised.
//
//   KOVRIN_WEBDRIVER    the driver (WebKitWebDriver)
//   KOVRIN_MINIBROWSER  the browser (WebKitGTK's MiniBrowser, found under
//                       /usr/lib/<arch>/webkit2gtk-4.*/ by default)
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {serve} = require('../../web/serve.js');

const DRIVER = process.env.KOVRIN_WEBDRIVER || 'WebKitWebDriver';

function miniBrowser() {
  if (process.env.KOVRIN_MINIBROWSER) return process.env.KOVRIN_MINIBROWSER;
  // /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser on amd64.
  for (const lib of fs.readdirSync('/usr/lib', {withFileTypes: true}).filter((e) => e.isDirectory())) {
    const dir = path.join('/usr/lib', lib.name);
    for (const sub of fs.readdirSync(dir).filter((s) => /^webkit2?gtk-[0-9.]+$/.test(s)).sort().reverse()) {
      const binary = path.join(dir, sub, 'MiniBrowser');
      if (fs.existsSync(binary)) return binary;
    }
  }
  throw new Error('no MiniBrowser found (Debian package libwebkit2gtk-4.1-0); set KOVRIN_MINIBROWSER');
}

// What the page must have before its own scripts: the test's clock, the
// sounds it starts (by their buffers) and the errors it raises.
const WATCH = `
window.startedSounds = [];
window.pageErrors = [];
addEventListener('error', (e) => window.pageErrors.push(String(e.message)));
addEventListener('unhandledrejection', (e) => window.pageErrors.push(String(e.reason)));
(() => {
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.startedSounds.push(this.buffer);
    return start.apply(this, args);
  };
})();
`;

// A copy of the page folder whose index.html runs the watch and the clock
// first; the rest are links to the built files.
function watchedCopy(pageDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovrin-webkit-'));
  for (const name of fs.readdirSync(pageDir)) {
    const from = path.resolve(pageDir, name);
    if (name === 'index.html' || !fs.statSync(from).isFile()) continue;
    fs.symlinkSync(from, path.join(dir, name));
  }
  const clock = fs.readFileSync(path.join(__dirname, 'virtual-clock.js'), 'utf8');
  const html = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
  assert.match(html, /<head>/);
  fs.writeFileSync(path.join(dir, 'index.html'),
                   html.replace('<head>', () => `<head>\n<script>${WATCH}\n${clock}</script>`));
  return dir;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = /** @type {import('node:net').AddressInfo} */ (probe.address());
      probe.close(() => resolve(port));
    });
  });
}

// An X display of its own: Xvfb picks a free number and writes it to fd 3.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
    let out = '';
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb stopped (${code})`)));
    xvfb.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({xvfb, display: `:${out.trim()}`});
    });
  });
}

const KEY_CODES = {
  ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014', Escape: '\uE00C',
  Numpad2: '\uE01C', Numpad4: '\uE01E', Numpad6: '\uE020', Numpad8: '\uE022',
};

// A WebDriver session, as a page helpers.js can play.
function webDriverPage(url, session) {
  const call = async (method, what, body) => {
    const res = await fetch(`${url}/session/${session}${what}`, {
      method, headers: {'content-type': 'application/json'}, body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${what}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  };
  const key = (type, name) => call('POST', '/actions', {
    actions: [{type: 'key', id: 'keyboard', actions: [{type, value: KEY_CODES[name] || name}]}],
  });
  return {
    call,
    goto: (to) => call('POST', '/url', {url: to}),
    // Keys still held (a quit's Escape) are let go first: WebDriver keeps
    // them down over a reload, and a key held down cannot be pressed again.
    async reload() {
      await call('DELETE', '/actions');
      await call('POST', '/refresh', {});
    },
    evaluate: (fn, ...args) => call('POST', '/execute/sync', {
      script: `return (${fn.toString()}).apply(null, arguments);`, args,
    }),
    async click(selector) {
      const found = await call('POST', '/element', {using: 'css selector', value: selector});
      const id = found[Object.keys(found).find((k) => k.startsWith('element-'))];
      await call('POST', `/element/${id}/click`, {});
    },
    keyboard: {down: (name) => key('keyDown', name), up: (name) => key('keyUp', name)},
    errors: () => call('POST', '/execute/sync', {script: 'return window.pageErrors || [];', args: []}),
  };
}

// The page folder served on 127.0.0.1 and MiniBrowser driven through
// WebKitWebDriver on a display of its own; `stop()` ends them all.
async function startWebKit(pageDir) {
  const copy = watchedCopy(pageDir);
  const server = await serve(copy);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const {xvfb, display} = await startXvfb();
  const port = await freePort();
  const driver = spawn(DRIVER, [`--port=${port}`], {env: {...process.env, DISPLAY: display}, stdio: 'ignore'});
  const url = `http://127.0.0.1:${port}`;
  let session = null;
  const stop = async () => {
    if (session) await fetch(`${url}/session/${session}`, {method: 'DELETE'}).catch(() => {});
    driver.kill();
    xvfb.removeAllListeners('exit');
    xvfb.kill();
    server.close();
    fs.rmSync(copy, {recursive: true, force: true});
  };
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await fetch(`${url}/status`)).ok) break;
      } catch (e) {
        if (i > 100) throw new Error(`${DRIVER} did not answer: ${e.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const res = await fetch(`${url}/session`, {
      method: 'POST', headers: {'content-type': 'application/json'},
      body: JSON.stringify({capabilities: {alwaysMatch: {
        'webkitgtk:browserOptions': {binary: miniBrowser(), args: ['--automation']},
      }}}),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`no WebKit session: ${answer.value.message}`);
    session = answer.value.sessionId;
    const page = webDriverPage(url, session);
    await page.call('POST', '/window/rect', {width: 1280, height: 800}).catch(() => {});
    return {base, page, browserVersion: answer.value.capabilities.browserVersion, stop};
  } catch (e) {
    await stop();
    throw e;
  }
}

module.exports = {startWebKit};
