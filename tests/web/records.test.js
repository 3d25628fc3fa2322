// records.test.js - what the page reads back of the records kept in the
// browser (pre.js): a record it cannot take (damaged, of a shape this build
// does not know, or whose name runs through one of the game's files) is
// left in storage as it is, whatever the game saves, and named once, and
// the rest come in and the game starts; the records pages of earlier versions kept
// under names any program of the origin may use are moved into the game's
// own, once, and another program's files under those names are neither
// read nor written.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {
  NAMES, BEST_VALUE_STAGE_1, words, playFrames, expectedFile, startBrowser, openGame, prepare, waitForStart,
  clickAndPlay, waitForEnd, readFile, storedFile, storeRecords, storedValue, notice, sleep,
} = require('./helpers.js');

let env;
test.before(async () => { env = await startBrowser(); });
test.after(async () => { if (env) await env.stop(); });

const FILE = 0o100666;  // a file's mode as the page keeps it
const record = (bytes) => ({timestamp: 1e12, mode: FILE, contents: Array.from(bytes)});
const QUIT = [{polls: 39, down: 'Escape'}];
// Skip the logo, start a new game (the resume files), quit (the settings).
const SHORT = [
  {polls: 29, down: 'z'}, {polls: 31, up: 'z'}, {polls: 59, down: 'z'}, {polls: 61, up: 'z'},
  {polls: 99, down: 'Escape'},
];

// A tab of a fresh browser profile on the page's origin, records put in
// its storage by `fill(page)` before the page is opened again.
async function visitWith(fill) {
  const context = await env.browser.newContext();
  let page = await prepare(await context.newPage());
  await page.goto(`${env.base}manifest.webmanifest`);  // the origin, without the game
  await fill(page);
  await page.goto(env.base);
  page = await waitForStart(page);
  return {context, page};
}

// Each record put into the game's own database of `db` (/save unless
// said), beside a good file of that folder; `folder`: a folder the game
// needs that the record would have taken. Every one is a record this
// build cannot take as one of the game's files: it stays in storage as it
// is, whatever the game saves; where it stands in the place of one of the
// game's own files, the game does not save that file over it.
const GOOD = Buffer.alloc(4096, 7);
const SETTINGS = '/save/config';
for (const c of [
  {name: 'a time that is a number', key: SETTINGS, value: '({timestamp: 5, mode: 0o100666, contents: new Uint8Array(4096)})'},
  {name: 'contents that are text', key: SETTINGS, value: '({timestamp: new Date(), mode: 0o100666, contents: "OTHER APP SAVE"})'},
  {name: 'a mode that is text', key: SETTINGS, value: '({timestamp: new Date(), mode: "33206", contents: new Uint8Array(4096)})'},
  {name: 'no contents', key: SETTINGS, value: '({timestamp: new Date(), mode: 0o100666})'},
  {name: 'no record at all', key: SETTINGS, value: '"a string"'},
  {name: 'a value that is an ArrayBuffer', key: SETTINGS, value: 'new Uint8Array(4096).fill(3).buffer'},
  {name: 'a file too large', key: SETTINGS, value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(1 << 20)})'},
  {name: 'a replay one byte too large', key: '/replay/0/replay_data_j0.dat', db: '/replay',
   value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(144001).fill(9)})'},
  {name: 'a name outside the save folders', key: '/etc/passwd', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})'},
  {name: 'a name of the other folder', key: '/replay/0/x.dat', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})'},
  {name: 'a name that climbs out', key: '/save/../etc/x', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})'},
  {name: 'a name that is a number', key: 42, value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})'},
  {name: 'a time that is no date', key: SETTINGS, value: '({timestamp: new Date(NaN), mode: 0o100666, contents: new Uint8Array(4096)})'},
  {name: 'a "." in its name', key: '/save/./config', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(4096)})'},
  // Names through the game's own files: a file where it needs a folder, a
  // folder (or anything inside one) where it needs a file.
  {name: 'a file where the replay\'s folder goes', key: '/replay/0', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})',
   db: '/replay', folder: '/replay/0'},
  {name: 'a name inside the settings file', key: '/save/config/x', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})'},
  {name: 'a folder in the settings file\'s place', key: SETTINGS, value: '({timestamp: new Date(), mode: 0o40777})'},
  {name: 'a name inside the replay', key: '/replay/0/replay_data_j0.dat/x', value: '({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(8)})',
   db: '/replay'},
]) {
  test(`a stored record with ${c.name} is left as it is and named once; the rest come in`, async () => {
    const folder = c.db || '/save';
    const db = NAMES.db(folder, '/');
    const good = folder === '/save' ? '/save/work.sav' : c.key === '/replay/0/replay_data_j0.dat' ? '/replay/0/notes.dat'
                                                                                                  : '/replay/0/replay_data_j0.dat';
    let before;
    const {context, page} = await visitWith(async (p) => {
      await storeRecords(p, db, [{key: good, value: record(GOOD)}, {key: c.key, value: c.value}]);
      before = await storedValue(p, db, c.key);
    });
    assert.ok(before, 'the test put no record');
    assert.deepStrictEqual(Buffer.from(await readFile(page, good)), GOOD);
    const said = await notice(page);
    assert.ok(said.includes(String(c.key)), `the notice: "${said}"`);
    if (c.folder) {
      assert.ok(await page.evaluate((f) => FS.isDir(FS.stat(f).mode), c.folder), `${c.folder} is not a folder`);
    } else if (typeof c.key === 'string') {
      const inMemory = await page.evaluate((k) => FS.analyzePath(k).exists, c.key.replace('/save/..', ''));
      assert.strictEqual(inMemory, false, 'the record was read');
    }
    // A play whose quit saves the settings, the resume files before it.
    await clickAndPlay(page, SHORT, undefined, false);
    await waitForEnd(page);
    assert.strictEqual(await storedValue(page, db, c.key), before, 'the record was changed');
    if (c.key === SETTINGS || c.key === '/replay/0/replay_data_j0.dat') {
      assert.match(said, new RegExp(`${c.key} is not saved`), 'the notice does not say the game\'s file is not saved');
    } else {
      assert.doesNotMatch(said, /not saved/);
    }
    if (c.key !== SETTINGS) assert.deepStrictEqual(await storedFile(page, SETTINGS), await readFile(page, SETTINGS));
    assert.deepStrictEqual(Buffer.from(await storedFile(page, '/save/work.sav')), Buffer.from(await readFile(page, '/save/work.sav')));
    // Named once: the next visit reads around it without a word.
    await page.reload();
    await waitForStart(page);
    assert.strictEqual(await notice(page), '', 'the record is named again');
    assert.strictEqual(await storedValue(page, db, c.key), before, 'the record was changed');
    assert.deepStrictEqual(page.errors, []);
    await context.close();
  });
}

// Named once even when nothing is saved before the next visit, and left
// as it was all along: the page notes what it named, and deletes nothing.
test('a stored record left out is named once, with no save before the next visit', async () => {
  const key = '/save/config';
  const db = NAMES.db('/save', '/');
  let before;
  const {context, page} = await visitWith(async (p) => {
    await storeRecords(p, db, [
      {key: '/save/work.sav', value: record(GOOD)},
      {key, value: '({timestamp: 5, mode: 0o100666, contents: new Uint8Array(4096)})'}]);
    before = await storedValue(p, db, key);
  });
  assert.ok((await notice(page)).includes(`left as they are: ${key}.`), `the notice: "${await notice(page)}"`);
  await page.reload();
  await waitForStart(page);
  assert.strictEqual(await notice(page), '', 'the record is named again');
  assert.strictEqual(await storedValue(page, db, key), before, 'the record was changed');
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/work.sav')), GOOD);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('records kept by earlier pages are moved into the game\'s own, once, and played on', async () => {
  const config = expectedFile('browser', 'config');
  const replay = expectedFile('browser', 'replay_data_j0.dat');
  const {context, page} = await visitWith(async (p) => {
    await storeRecords(p, NAMES.oldDb('/save'), [{key: '/save/config', value: record(config)},
                                                 {key: '/save/work.sav', value: record(GOOD)}]);
    await storeRecords(p, NAMES.oldDb('/replay'), [{key: '/replay/0/replay_data_j0.dat', value: record(replay)}]);
  });
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/save/config')), config);
  assert.deepStrictEqual(Buffer.from(await readFile(page, '/replay/0/replay_data_j0.dat')), replay);
  assert.strictEqual(await notice(page), '');
  // In the game's own databases before anything is played, unasked.
  for (const [file, bytes] of [['/save/config', config], ['/save/work.sav', GOOD], ['/replay/0/replay_data_j0.dat', replay]]) {
    let stored = null;
    for (let i = 0; i < 500 && !stored; i++) {  // IndexedDB is off the page's clock: a slow machine gets 10 s
      stored = await storedFile(page, file);
      if (!stored) await sleep(20);
    }
    assert.deepStrictEqual(Buffer.from(stored || []), bytes, `${file} moved`);
  }
  await clickAndPlay(page, QUIT, undefined, false);
  await waitForEnd(page);
  const played = words(await storedFile(page, '/save/config'));
  assert.strictEqual(played[BEST_VALUE_STAGE_1], 80, 'the record was lost');
  assert.ok(playFrames(played) > playFrames(words(config)), 'the play time did not go on');

  // Once: what the old database holds later is not read again, and the
  // old database itself is as it was.
  await storeRecords(page, NAMES.oldDb('/save'), [{key: '/save/config', value: record(Buffer.alloc(4096, 1))}]);
  await page.reload();
  await waitForStart(page);
  assert.deepStrictEqual(words(await readFile(page, '/save/config')), played);
  assert.deepStrictEqual(Buffer.from(await storedFile(page, '/save/work.sav', NAMES.oldDb('/save'))), GOOD);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('another program\'s files under the names earlier pages used are neither read nor written', async () => {
  const theirs = Buffer.from('OTHER APP SAVE');
  const {context, page} = await visitWith((p) => storeRecords(p, NAMES.oldDb('/save'), [
    {key: '/save/config', value: record(theirs)}]));
  assert.strictEqual(await readFile(page, '/save/config'), null, 'the other program\'s file was read as the settings');
  await clickAndPlay(page, QUIT, undefined, false);
  await waitForEnd(page);
  assert.deepStrictEqual(Buffer.from(await storedFile(page, '/save/config', NAMES.oldDb('/save'))), theirs);
  assert.strictEqual((await storedFile(page, '/save/config')).length, 4096);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('the page opened as index.html keeps the records under its folder\'s names, and makes no database of the old names', async () => {
  const context = await env.browser.newContext();
  let page = await openGame(context, `${env.base}index.html`);
  const names = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name).sort());
  assert.deepStrictEqual(names, [NAMES.db('/replay', '/'), NAMES.db('/save', '/')].sort());
  const held = await page.evaluate(async () => (await navigator.locks.query()).held.map((l) => l.name));
  assert.deepStrictEqual(held, [NAMES.lock('/')]);
  await clickAndPlay(page, QUIT, undefined, false);
  await waitForEnd(page);
  const config = await readFile(page, '/save/config');
  assert.deepStrictEqual(await storedFile(page, '/save/config', NAMES.db('/save', '/')), config);
  // The folder's own address reads the same records.
  await page.goto(env.base);
  page = await waitForStart(page);
  assert.deepStrictEqual(await readFile(page, '/save/config'), config);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});
