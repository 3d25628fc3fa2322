// run.mjs - Lighthouse's view of the page's first load, as a new visitor
// on a phone (Lighthouse's own mobile profile: slow 4G, the CPU slowed 4x)
// and on a desktop, in Debian's headless Chromium. Prints the four scores,
// total blocking time, time to interactive and the longest main-thread
// tasks of each profile; then, as Lighthouse does not start the game, the
// longest task of the game's start (the tap that starts it to its 30th
// frame) on the same phone with its CPU slowed 4x, and how much of the
// start goes to loading the sounds (the audio emulation hands each to the
// browser's decodeAudioData). Figures only; scripts/bench-web runs it:
//   node tests/web/lighthouse/run.mjs PAGE_FOLDER [--runs N] [--traces FOLDER]
//
// With several runs a profile's row is the run of median performance
// score (as Lighthouse itself advises for a noisy machine). --traces keeps
// that run's trace of the load as FOLDER/PROFILE.trace.json, for Chromium's
// performance panel.
import fs from 'node:fs';
import path from 'node:path';
import http from 'node:http';
import {createRequire} from 'node:module';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse, {desktopConfig} from 'lighthouse';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const {serve} = require('../../../web/serve.js');

const CHROMIUM = process.env.KOVRIN_CHROMIUM || '/usr/bin/chromium';
// What this machine needs (no sandbox for root, no GPU) and no network
// traffic of the browser's own beside the page's.
const FLAGS = ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--no-first-run'];
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const PROFILES = [
  {name: 'mobile', config: undefined},  // Lighthouse's default
  {name: 'desktop', config: desktopConfig},
];

async function once(url, profile) {
  const chrome = await chromeLauncher.launch({chromePath: CHROMIUM, chromeFlags: FLAGS, logLevel: 'silent'});
  try {
    const result = await lighthouse(url, {port: chrome.port, output: 'json', logLevel: 'error',
                                          onlyCategories: CATEGORIES}, profile.config);
    const lhr = result.lhr;
    if (lhr.runtimeError) throw new Error(`lighthouse: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    const score = (c) => (lhr.categories[c].score === null ? NaN : Math.round(lhr.categories[c].score * 100));
    const tasks = ((lhr.audits['long-tasks'].details || {}).items || [])
      .map((t) => ({url: t.url, duration: t.duration}))
      .sort((a, b) => b.duration - a.duration);
    const failed = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode === 'binary')
      .map((a) => a.id);
    return {
      scores: CATEGORIES.map(score),
      tbt: lhr.audits['total-blocking-time'].numericValue,
      tti: lhr.audits['interactive'].numericValue,
      tasks,
      failed,
      trace: result.artifacts.Trace,
      cpuTasks: tasksByCpu(result.artifacts.Trace),
      slowdown: lhr.configSettings.throttling.cpuSlowdownMultiplier,
    };
  } finally {
    await chrome.kill();
  }
}

// Asks the server for each file of the page once, gzipped, so that it has
// them compressed before the browser comes: compressing them while the
// page loads would take this machine's CPU from the browser, as no web
// host's does.
async function warm(url, folder) {
  for (const name of fs.readdirSync(folder)) {
    await new Promise((resolve, reject) => {
      http.get(new URL(name, url), {headers: {'Accept-Encoding': 'gzip'}}, (res) => {
        res.resume();
        res.on('end', resolve);
      }).on('error', reject);
    });
  }
}

// The page's main-thread tasks by their CPU time (the thread's own, which
// another program's load on the machine does not stretch as it does the
// wall time Lighthouse simulates from), longest first, each named after
// what took most of it: [{ms, what}].
function tasksByCpu(trace) {
  const events = trace.traceEvents;
  const script = events.find((e) => e.name === 'EvaluateScript' && /\/kovrin\.js$/.test(e.args?.data?.url || ''));
  if (!script) return [];
  const thread = events.filter((e) => e.pid === script.pid && e.tid === script.tid && e.ph === 'X' && e.tdur !== undefined);
  const within = (outer, e) => e !== outer && e.ts >= outer.ts && e.ts + e.dur <= outer.ts + outer.dur;
  const name = (e) => {
    const d = e.args?.data || {};
    const file = (d.url || '').split('/').pop();
    if (e.name === 'EvaluateScript') return file ? `running ${file}` : 'the page\'s script';
    if (e.name === 'ParseHTML') return 'parsing the page';
    if (e.name === 'EventDispatch') return `a ${d.type} event`;
    if (e.name === 'FunctionCall') return `${d.functionName || 'a function'} of ${file || 'the page'}`;
    if (e.name === 'XHRLoad' || e.name === 'XHRReadyStateChange') return `the XHR of ${file}`;
    if (e.name === 'RunMicrotasks') return 'promise jobs';
    if (e.name === 'FireAnimationFrame') return 'an animation frame';
    if (e.name === 'Layout' || e.name === 'UpdateLayoutTree') return 'layout';
    if (e.name === 'TimerFire') return 'a timer';
    if (e.name.startsWith('DocumentLoader')) return 'the navigation';
    return e.name;
  };
  return thread.filter((e) => e.name === 'RunTask' && e.cat.includes('devtools.timeline'))
    .map((task) => {
      const inner = thread.filter((e) => within(task, e) && e.name !== 'RunTask' && e.tdur > 0);
      const top = inner.filter((e) => !inner.some((o) => o.dur > e.dur && within(o, e)));
      const most = top.sort((a, b) => b.tdur - a.tdur)[0];
      return {ms: task.tdur / 1000, what: most ? name(most) : 'the browser'};
    })
    .sort((a, b) => b.ms - a.ms);
}

// Time in the samples of a CPU profile whose stack holds one of names.
function timeUnder(profile, names) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const under = new Map();
  const isUnder = (id) => {
    if (!under.has(id)) {
      const up = parent.get(id);
      under.set(id, names.has(byId.get(id).callFrame.functionName) || (up !== undefined && isUnder(up)));
    }
    return under.get(id);
  };
  let us = 0;
  profile.samples.forEach((id, i) => { if (isUnder(id)) us += profile.timeDeltas[i]; });
  return us / 1000;
}

// The game's start on Lighthouse's phone (its screen, touch), the CPU 4x
// slower: the longest task, all tasks over 50 ms, and the time spent
// loading the sounds, from the tap to the 30th frame.
async function gameStart(url) {
  const chrome = await chromeLauncher.launch({chromePath: CHROMIUM, chromeFlags: FLAGS, logLevel: 'silent'});
  let browser;
  try {
    browser = await puppeteer.connect({browserURL: `http://127.0.0.1:${chrome.port}`, defaultViewport: null});
    const page = await browser.newPage();
    await page.emulate({viewport: {width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true},
                        userAgent: await browser.userAgent()});
    const cdp = await page.createCDPSession();
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('message').textContent === 'Tap to play',
                               {timeout: 120000, polling: 50});
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
    await page.evaluate(() => {
      window.kovrinTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.kovrinTasks.push(e.duration);
      }).observe({type: 'longtask'});
    });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 200});
    await cdp.send('Profiler.start');
    await page.tap('#overlay');
    await page.waitForFunction(() => (window.Module.kovrinFrames || 0) >= 30, {timeout: 120000, polling: 50});
    const {profile} = await cdp.send('Profiler.stop');
    const tasks = await page.evaluate(() => window.kovrinTasks);
    return {
      longest: Math.max(0, ...tasks),
      long: tasks.reduce((sum, d) => sum + d, 0),
      sounds: timeUnder(profile, new Set(['_Mix_LoadMUS', '_Mix_LoadWAV_RW'])),
    };
  } finally {
    if (browser) await browser.disconnect();
    await chrome.kill();
  }
}

async function main() {
  const args = process.argv.slice(2);
  const option = (name) => (args.indexOf(name) >= 0 ? args[args.indexOf(name) + 1] : undefined);
  const folder = args.find((a, i) => !a.startsWith('--') && !args[i - 1]?.startsWith('--'));
  const runs = Number(option('--runs') ?? 1);
  const traces = option('--traces');
  if (!folder || !fs.existsSync(path.join(folder, 'index.html')) || !(runs >= 1) ||
      (args.includes('--traces') && !traces)) {
    console.error('usage: node tests/web/lighthouse/run.mjs PAGE_FOLDER [--runs N] [--traces FOLDER]  ' +
                  '(scripts/bench-web builds the page)');
    process.exit(2);
  }
  const server = await serve(folder);
  const url = `http://127.0.0.1:${server.address().port}/`;
  await warm(url, folder);
  const rows = [];
  let start;
  try {
    for (const profile of PROFILES) {
      const results = [];
      for (let i = 0; i < runs; i++) results.push(await once(url, profile));
      results.sort((a, b) => a.scores[0] - b.scores[0]);
      const median = results[Math.floor((results.length - 1) / 2)];
      rows.push({profile: profile.name, ...median});
      if (traces) {
        fs.mkdirSync(traces, {recursive: true});
        fs.writeFileSync(path.join(traces, `${profile.name}.trace.json`), JSON.stringify(median.trace));
      }
    }
    const starts = [];
    for (let i = 0; i < runs; i++) starts.push(await gameStart(url));
    starts.sort((a, b) => a.longest - b.longest);
    start = starts[Math.floor((starts.length - 1) / 2)];
  } finally {
    server.close();
  }

  const version = JSON.parse(fs.readFileSync(require.resolve('lighthouse/package.json'), 'utf8')).version;
  console.log(`The page's first load by Lighthouse ${version} (a new visitor, nothing stored), ` +
              `headless Chromium; ${runs === 1 ? 'one run' : `the median of ${runs} runs`} per profile:`);
  console.log('');
  console.log('| profile | performance | accessibility | best practices | SEO | total blocking ms | interactive s |');
  console.log('|---|---:|---:|---:|---:|---:|---:|');
  for (const r of rows) {
    console.log(`| ${r.profile} | ${r.scores.join(' | ')} | ${Math.round(r.tbt)} | ${(r.tti / 1000).toFixed(1)} |`);
  }
  console.log('');
  console.log(`mobile, the game's start (the tap to its 30th frame, the CPU 4x slower): longest task ` +
              `${Math.round(start.longest)} ms, tasks over 50 ms ${Math.round(start.long)} ms in all; ` +
              `loading the sounds (Mix_LoadMUS, Mix_LoadWAV_RW: decodeAudioData) ${Math.round(start.sounds)} ms`);
  for (const r of rows) {
    const tasks = r.tasks.slice(0, 6).map((t) => `${Math.round(t.duration)} ms ${path.basename(t.url || '') || '(browser)'}`);
    console.log(`${r.profile}: longest tasks ${tasks.length ? tasks.join(', ') : 'none over 50 ms'}` +
                (r.failed.length ? `; failed audits: ${r.failed.join(', ')}` : ''));
    const cpu = r.cpuTasks.slice(0, 4).map((t) => `${Math.round(t.ms * r.slowdown)} ms ${t.what}`);
    console.log(`${r.profile}: longest tasks by CPU time${r.slowdown > 1 ? ` x${r.slowdown}` : ''}: ${cpu.join(', ')}`);
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
