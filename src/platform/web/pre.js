// pre.js - the browser's part in starting the game, run before its main
// (emscripten --pre-js): the screen's settings, one game per browser, and
// the save folders.
//
// The run tree's pictures and sounds come packed with the page. save/ and
// replay/ are folders in memory; the browser keeps a copy of their files in
// IndexedDB, read back here before the game starts, and every completed
// save is copied there at once (kovrinPersist). Each folder is one
// database, a store "FILE_DATA" of {timestamp, mode, contents} by path, as
// emscripten's IDBFS lays out a mount. IDBFS itself is not used: it copies
// in several rounds (a tab closed meanwhile loses the save) and its late
// answer would write older files over the game's.
//
// Each folder's database also holds the readers' claims: a page that reads
// the records adds a record under the key ['generation', N] (N one more
// than the last; no timestamp, so IDBFS's index of files never lists it)
// in the transaction that reads them. Every copy it makes then adds and
// deletes ['generation', N + 1] before its files: once a later page has
// read (and so claimed N + 1), that add fails and the whole copy with it,
// in the same transaction. So only the page that read last writes, and an
// older record never goes over a newer one, whatever the tabs do. (A
// transaction asked to commit() may commit the rest of it whatever failed,
// as Firefox's does: copies are asked to commit at once only where Web
// Locks keep to one writer anyway.)
//
// One origin serves many programs (a game portal's folders, a free host's
// projects), so every name the page keeps things under is the game's and
// its folder's: the databases "kovrin:/FOLDER/:save" and ":replay", the
// lock "kovrin:/FOLDER/:game" and, where the browser has no Web Locks,
// the lease "kovrin:/FOLDER/:lease" (the worker's caches, sw.js,
// likewise). Pages of earlier versions kept the records in the databases
// "/save" and "/replay", names any program of the origin may use: while
// the game's own database of a folder is empty, the game's files found
// there (their names and sizes) are moved over; those databases are only
// ever read.
//
// The page is told what happens through Module.kovrinNews(what, detail):
//   'other-tab'  another tab of this browser runs the game; this one waits
//   'reading'    the records are being read
//   'slow'       ... and the browser has not answered, or the other tab
//                has not let go, for a while (the page offers
//                Module.kovrinPlayWithoutSaves())
//   'read'       the records are in (or the player chose to go without)
//   'damaged'    records this page cannot take as the game's files (of a
//                shape it does not know, or whose names run through one of
//                the game's files) are left in storage as they are, and
//                the game does not save over them (detail: their names,
//                each named on one visit only); the rest are in
//   'refused'    the browser keeps nothing; the game plays on regardless
//                (detail 'frame': in a frame of another site, whose storage
//                the browser withholds)
//   'taken'      another tab took the game over (this one stopped renewing
//                its lease for a while): this tab keeps nothing more
//   'stale'      another tab read or saved the records after this one: its
//                copy was refused, and it keeps nothing more
//   'failing'    a save could not be copied twice running
//   'saving'     a copy succeeded again after that

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The game hands over whole finished frames (platform/soft): locking the
  // screen needs no copy of the canvas, and the pixels come opaque.
  SDL.defaults.copyOnLock = false;
  SDL.defaults.discardOnLock = true;
  SDL.defaults.opaqueFrontBuffer = false;

  var FOLDERS = ['/save', '/replay'];
  var STORE = 'FILE_DATA';
  var DB_VERSION = 21;  // IDBFS's
  var SLOW_MS = 3000;   // how long the page waits before offering to go on without saves
  // The page's folder on its origin ("/" or "/games/kovrin/"), in every name.
  var HOME = 'kovrin:' + new URL('.', location.href).pathname + ':';
  var LOCK = HOME + 'game';
  var dbName = function (folder) { return HOME + folder.slice(1); };
  // The largest file the game writes (the replay), and the files earlier
  // pages kept under names shared with the whole origin, by their sizes.
  var MAX_BYTES = 144000;
  var LOCKS = !!(navigator.locks && navigator.locks.request);
  var CLAIM = 'generation';
  var KEEP_CLAIMS = 1000;  // the claims kept: a page read that many visits ago still cannot write
  var OLD_FILES = {'/save/config': 4096, '/save/work.sav': 4096, '/save/item_wk.sav': 4096,
                   '/replay/0/replay_data_j0.dat': 144000};
  var GAME_FILES = Object.keys(OLD_FILES);

  var news = function (what, detail) {
    if (Module['kovrinNews']) Module['kovrinNews'](what, detail);
  };

  // state: 'reading', then 'on' (copies are made), 'off' (nothing is kept),
  // or 'failing' (copies are tried, the last two failed); 'left' once the
  // tab has let go of the game, or another has taken it (it writes nothing
  // more). `claim`: each folder's claim N (see above). `unkept`: the game's
  // files whose stored record was left as it is: never copied over it.
  var storage = {state: 'reading', db: {}, kept: {}, busy: 0, failures: 0, waiting: [], release: null,
                 claim: {}, unkept: {}};
  Module['kovrinStorage'] = storage;

  FOLDERS.forEach(function (folder) { FS.mkdir(folder); });

  addRunDependency('kovrin-storage');
  var started = false;
  function start(state) {
    if (started) return;
    started = true;
    if (storage.state === 'reading') storage.state = state;
    // The run tree has replay/0; the game never makes folders itself.
    if (!FS.analyzePath('/replay/0').exists) FS.mkdir('/replay/0');
    news('read');
    if (storage.state === 'off' && !storage.declined) news('refused', inOtherSitesFrame() ? 'frame' : undefined);
    removeRunDependency('kovrin-storage');
  }
  // A frame whose page is of another origin: browsers that withhold storage
  // from other sites' frames refuse it there, whatever the player set.
  function inOtherSitesFrame() {
    try {
      if (window.top === window.self) return false;
      return !window.top.location.href;
    } catch (error) {
      return true;  // the portal's page is not ours to look at
    }
  }
  Module['kovrinPlayWithoutSaves'] = function () {
    if (started) return;
    storage.state = 'off';
    storage.declined = true;
    start('off');
    // Nothing of this tab is kept: another may have the game meanwhile.
    if (storage.release) storage.release();
    storage.release = null;
  };

  // Why a stored record cannot be a file of the folder it was found in, or
  // '' when it can. A directory's record (IDBFS keeps those too) is fine
  // and restores nothing. A record this build cannot take may be another
  // version's or another program's: it is left in storage as it is.
  function damage(folder, key, value) {
    if (typeof key !== 'string' || key.indexOf(folder + '/') !== 0) return 'a name outside ' + folder;
    var parts = key.split('/');
    for (var i = 1; i < parts.length; i++) {
      if (parts[i] === '' || parts[i] === '.' || parts[i] === '..') return 'a malformed name';
    }
    if (!value || typeof value !== 'object') return 'no record';
    if (typeof value.mode !== 'number' || !(FS.isFile(value.mode) || FS.isDir(value.mode))) return 'a wrong mode';
    if (Object.prototype.toString.call(value.timestamp) !== '[object Date]' || !isFinite(value.timestamp.getTime())) {
      return 'a wrong time';
    }
    // A file where the game needs a folder (a file "/replay/0"), or
    // anything inside or in place of one of its files ("/save/config/x",
    // a folder "/save/config"): the game could never keep that file again.
    for (var j = 0; j < GAME_FILES.length; j++) {
      var game = GAME_FILES[j];
      if (key.indexOf(game + '/') === 0 || (key === game && FS.isDir(value.mode)) ||
          (game.indexOf(key + '/') === 0 && !FS.isDir(value.mode))) {
        return 'a name through one of the game\'s files';
      }
    }
    if (FS.isDir(value.mode)) return '';
    if (!(value.contents instanceof Uint8Array)) return 'no contents';
    if (value.contents.length > MAX_BYTES) return 'too large';
    return '';
  }

  // Writes what the browser kept into the folders; returns the names of the
  // records left out, each once. Those stay in storage as they are, and a
  // file of the game's among them is not copied over it (storage.unkept).
  function restore(entries) {
    var skipped = [];
    entries.forEach(function (e) {
      var why = damage(e.folder, e.key, e.value);
      if (!why && FS.isFile(e.value.mode)) {
        try {
          var parts = e.key.split('/').filter(Boolean);
          for (var i = 1, path = ''; i < parts.length; i++) {
            path += '/' + parts[i - 1];
            if (!FS.analyzePath(path).exists) FS.mkdir(path);
          }
          if (FS.analyzePath(e.key).exists && !FS.isFile(FS.stat(e.key).mode)) throw new Error('not a file');
          FS.writeFile(e.key, e.value.contents, {canOwn: false});
          FS.utime(e.key, e.value.timestamp.getTime(), e.value.timestamp.getTime());
          // A record moved from an earlier page's database is not yet in the
          // game's own: the first copy puts it there.
          if (!e.moved) storage.kept[e.key] = e.value.contents;
        } catch (error) {
          why = 'unwritable';
        }
      }
      // (An earlier page's database is only ever read, and gives only
      // records that can be taken.)
      if (why && !e.moved && GAME_FILES.indexOf(e.key) >= 0) storage.unkept[e.key] = true;
      if (why) {
        var name = String(e.key).slice(0, 80);
        console.warn('kovrin: a stored record left as it is (' + why + '):', name);
        if (skipped.indexOf(name) < 0) skipped.push(name);
      }
    });
    return skipped;
  }

  // The records left out that were not named on an earlier visit; the note
  // of those named (localStorage) holds the ones still there.
  var NAMED = HOME + 'left-as-they-are';
  function notNamedYet(names) {
    var before = [];
    try {
      before = JSON.parse(localStorage.getItem(NAMED) || '[]');
      if (!Array.isArray(before)) before = [];
      if (names.length > 0) localStorage.setItem(NAMED, JSON.stringify(names));
      else localStorage.removeItem(NAMED);
    } catch (error) {
      before = [];  // no note kept here: named on every visit
    }
    return names.filter(function (name) { return before.indexOf(name) < 0; });
  }

  // Reads one database's store whole into entries ({folder, key, value})
  // and, in the same transaction, adds this page's claim (storage.claim);
  // then(error, db). With `old`, the database is one an earlier page kept
  // under a name of the whole origin: opened at whatever version it is,
  // never made (an open that would make it is undone), only read, and only
  // the game's own files of it are taken.
  function readStore(name, folder, old, entries, then) {
    var request;
    var answered = false;
    var done = function (error, db) {
      if (answered) return;
      answered = true;
      then(error, db);
    };
    try {
      request = old ? indexedDB.open(name) : indexedDB.open(name, DB_VERSION);
    } catch (error) {
      done(error || 'no IndexedDB');
      return;
    }
    request.onupgradeneeded = function (event) {
      if (old) {
        // No such database: leave the origin's names as they were.
        request.transaction.abort();
        return;
      }
      var db = request.result;
      var store = db.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                      : db.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
    };
    request.onerror = function (event) {
      event.preventDefault();
      done(old ? null : request.error || 'IndexedDB refused');
    };
    request.onblocked = function () { done(old ? null : 'IndexedDB blocked'); };
    request.onsuccess = function () {
      var db = request.result;
      if (old && !db.objectStoreNames.contains(STORE)) {
        db.close();
        done(null);
        return;
      }
      var found = [];
      try {
        var tx = db.transaction([STORE], old ? 'readonly' : 'readwrite');
        var store = tx.objectStore(STORE);
        tx.oncomplete = function () {
          if (old) db.close();
          entries.push.apply(entries, found);
          done(null, old ? null : db);
        };
        tx.onabort = function () {
          if (old) db.close();
          done(old ? null : tx.error || 'the read was aborted');
        };
        if (!old) claim(store, folder);
        // The files: every key but the claims (arrays sort after the rest).
        var cursor = store.openCursor(old ? null : IDBKeyRange.upperBound([], true));
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) return;
          var value = c.value;
          if (!old) {
            found.push({folder: folder, key: c.key, value: value});
          } else if (OLD_FILES[c.key] && c.key.indexOf(folder + '/') === 0 && value &&
                     value.contents instanceof Uint8Array && value.contents.length === OLD_FILES[c.key]) {
            found.push({folder: folder, key: c.key, value: value, moved: true});
          }
          c.continue();
        };
      } catch (error) {
        if (old) db.close();
        done(old ? null : error);
      }
    };
  }

  var claims = function (from, to) { return IDBKeyRange.bound([CLAIM, from], [CLAIM, to]); };
  // This page's claim: one more than the last. Claims far behind it go.
  // Where it cannot be added (a full disk), the copies check the next one
  // all the same.
  function claim(store, folder) {
    var last = store.openKeyCursor(claims(-Infinity, Infinity), 'prev');
    last.onsuccess = function () {
      var c = last.result;
      var n = c && typeof c.key[1] === 'number' && isFinite(c.key[1]) ? c.key[1] : 0;
      storage.claim[folder] = n;
      var add = store.add({generation: n + 1}, [CLAIM, n + 1]);
      add.onsuccess = function () { storage.claim[folder] = n + 1; };
      add.onerror = function (event) { event.preventDefault(); };
      if (n + 1 - KEEP_CLAIMS > 0) store.delete(claims(-Infinity, n + 1 - KEEP_CLAIMS));
    };
  }

  // Opens every folder's database and reads it whole, and an earlier page's
  // records into those still empty; then(error, entries).
  function readAll(then) {
    var left = FOLDERS.length;
    var entries = [];
    var failed = null;
    function doneAll(error) {
      failed = failed || error;
      if (--left === 0) then(failed, entries);
    }
    FOLDERS.forEach(function (folder) {
      var own = [];
      readStore(dbName(folder), folder, false, own, function (error, db) {
        if (error) {
          doneAll(error);
          return;
        }
        storage.db[folder] = db;
        // A later version of the page that needs the database laid out
        // anew is not held up by this tab: its copies stop (and fail).
        db.onversionchange = function () {
          db.close();
          if (storage.db[folder] === db) storage.db[folder] = null;
        };
        if (own.length > 0) {
          entries.push.apply(entries, own);
          doneAll(null);
          return;
        }
        readStore(folder, folder, true, entries, function () { doneAll(null); });
      });
    });
  }

  function openStorage() {
    news('reading');
    var slow = setTimeout(function () { if (!started) news('slow'); }, SLOW_MS);
    readAll(function (error, entries) {
      clearTimeout(slow);
      // An answer after the player went on without saves changes nothing.
      if (started) return;
      var skipped = [];
      if (error) {
        console.warn('kovrin: playing without saves kept in the browser', error);
      } else {
        skipped = notNamedYet(restore(entries));
      }
      start(error ? 'off' : 'on');
      if (skipped.length > 0) news('damaged', skipped);
      // Records moved from an earlier page's database go into the game's own.
      if (entries.some(function (e) { return e.moved; })) copyToBrowser();
    });
  }

  // Where the browser has no Web Locks (an address that is not secure: plain
  // http on a LAN), the game is a lease kept in IndexedDB: {tab, beat}
  // under 'holder' in "kovrin:/FOLDER/:lease", which its holder renews
  // (beat + 1) every RENEW_MS while it has the game, and deletes as it lets
  // go or the tab goes away. A waiting tab looks every POLL_MS and takes the
  // lease once it is free, or once its beat has stood still for LAPSE_MS of
  // the waiting tab's own time (a tab that closed without a word, or froze):
  // no two tabs' clocks are compared. A tab going away also says so on a
  // BroadcastChannel, and its lease is taken at once. A holder that finds
  // the lease taken (or gone) keeps nothing more ('taken'); and should its
  // last copy cross the takeover, the claims refuse it.
  var LEASE_DB = HOME + 'lease';
  var RENEW_MS = 1000;
  var POLL_MS = 500;
  var LAPSE_MS = 6000;
  // `said`: this tab said it goes (and deleted its lease) but is still here.
  var lease = {db: null, me: Math.random().toString(36).slice(2) + ':' + performance.now(), renew: 0, held: false,
               gone: {}, said: false};
  // A tab going away says so to the others as well: a closing tab's
  // transaction may be dropped, and the next tab need not wait for the
  // lease to lapse.
  // (Refused, with the storage, in some frames of other sites.)
  var leaseNews = null;
  try {
    if (!LOCKS && typeof BroadcastChannel === 'function') leaseNews = new BroadcastChannel(HOME + 'lease');
  } catch (error) {
    leaseNews = null;
  }
  if (leaseNews) leaseNews.onmessage = function (event) {
    if (event.data && typeof event.data.gone === 'string') lease.gone[event.data.gone] = true;
  };
  // Runs step(store, holder) in a read-write transaction of the lease
  // database; then(error) once it is done.
  function withLease(step, then) {
    var use = function (db) {
      try {
        var tx = db.transaction(['lease'], 'readwrite');
        var store = tx.objectStore('lease');
        var get = store.get('holder');
        get.onsuccess = function () { step(store, get.result); };
        tx.oncomplete = function () { then(null); };
        tx.onabort = function () { then(tx.error || 'the lease was aborted'); };
      } catch (error) {
        then(error);
      }
    };
    if (lease.db) {
      use(lease.db);
      return;
    }
    var request;
    try {
      request = indexedDB.open(LEASE_DB, 1);
    } catch (error) {
      then(error || 'no IndexedDB');
      return;
    }
    request.onupgradeneeded = function () { request.result.createObjectStore('lease'); };
    request.onerror = function (event) {
      event.preventDefault();
      then(request.error || 'IndexedDB refused');
    };
    request.onblocked = function () { then('IndexedDB blocked'); };
    request.onsuccess = function () {
      lease.db = request.result;
      lease.db.onversionchange = function () {
        lease.db.close();
        lease.db = null;
      };
      use(lease.db);
    };
  }
  function takeLease(granted) {
    var seen = null;  // {tab, beat, at}: the holder's beat as last seen, and since when
    var said = false;
    var slowTab = null;
    (function look() {
      var mine = false;
      withLease(function (store, holder) {
        var now = performance.now();
        if (holder && holder.tab !== lease.me && !lease.gone[holder.tab]) {
          if (!seen || seen.tab !== holder.tab || seen.beat !== holder.beat) {
            seen = {tab: holder.tab, beat: holder.beat, at: now};
          }
          if (now - seen.at < LAPSE_MS) return;
        }
        store.put({tab: lease.me, beat: 0}, 'holder');
        mine = true;
      }, function (error) {
        if (error) {
          // No lease to be had (storage refused): the records' own read says so.
          console.warn('kovrin: no lease on the game', error);
          mine = true;
        }
        if (mine) {
          if (slowTab) clearTimeout(slowTab);
          lease.held = !error;
          if (started) {
            giveLease();  // the player went on without saves meanwhile
            return;
          }
          if (lease.held) renewLease();
          granted();
          return;
        }
        if (!said) {
          said = true;
          news('other-tab');
          slowTab = setTimeout(function () { if (!started) news('slow'); }, SLOW_MS);
        }
        if (!started) setTimeout(look, POLL_MS);
      });
    })();
  }
  function renewLease() {
    lease.renew = setTimeout(function () {
      lease.renew = 0;
      if (!lease.held) return;
      var lost = false;
      withLease(function (store, holder) {
        // Gone, and not by this tab's own word as it was to close: another
        // had it meanwhile.
        if (holder ? holder.tab !== lease.me : !lease.said) {
          lost = true;
          return;
        }
        lease.said = false;
        store.put({tab: lease.me, beat: holder ? holder.beat + 1 : 0}, 'holder');
      }, function (error) {
        if (!lease.held) return;
        if (lost) {
          lease.held = false;
          if (storage.state !== 'off' && storage.state !== 'left') {
            storage.state = 'left';
            news('taken');
          }
          return;
        }
        if (error) console.warn('kovrin: the lease was not renewed', error);
        renewLease();
      });
    }, RENEW_MS);
  }
  // As the tab goes away there is no time to look first: the holder goes
  // in this task, asked to commit at once. (Had another tab taken the
  // lease within the last beat, it loses it; the claims keep its records.)
  function going() {
    lease.said = true;
    if (leaseNews) leaseNews.postMessage({gone: lease.me});
    try {
      var tx = lease.db.transaction(['lease'], 'readwrite');
      tx.objectStore('lease').delete('holder');
      if (tx.commit) tx.commit();
    } catch (error) {
      console.warn('kovrin: the lease was not let go', error);
    }
  }
  function dropLease() {
    if (lease.renew) clearTimeout(lease.renew);
    lease.renew = 0;
    lease.held = false;
    going();
  }
  function giveLease() {
    if (lease.renew) clearTimeout(lease.renew);
    lease.renew = 0;
    lease.held = false;
    withLease(function (store, holder) {
      if (holder && holder.tab === lease.me) store.delete('holder');
    }, function () {});
  }

  // One game per browser: the lock is held from before the records are read
  // until the game has ended and its saves are kept, or have failed
  // (kovrinLeave), or the tab closes. A second tab waits for it, and so
  // reads what the first kept. A tab that has let go writes nothing more
  // (state 'left'): its later copies (on pagehide, when hidden) would put
  // its older files over what the next tab kept.
  //
  // A holder that never lets go (a frozen tab in the background) would keep
  // the waiting tab waiting for ever: after a while the page offers to play
  // without saves, and the lock, should it come after that, is let go at once.
  // Where there are no Web Locks, the lease above stands for the lock.
  if (LOCKS) {
    var hold = function () {
      if (started) return null;
      return new Promise(function (resolve) {
        storage.release = resolve;
        openStorage();
      });
    };
    navigator.locks.request(LOCK, {ifAvailable: true}, function (lock) {
      if (lock) return hold();
      news('other-tab');
      var slowTab = setTimeout(function () { if (!started) news('slow'); }, SLOW_MS);
      navigator.locks.request(LOCK, function () {
        clearTimeout(slowTab);
        return hold();
      });
      return null;
    }).catch(function (error) {
      console.warn('kovrin: no lock on the game', error);
      if (!storage.release) openStorage();
    });
  } else {
    takeLease(function () {
      storage.release = giveLease;
      openStorage();
    });
  }
  function leave() {
    if (storage.state !== 'off') storage.state = 'left';
    FOLDERS.forEach(function (folder) {
      if (storage.db[folder]) storage.db[folder].close();
      storage.db[folder] = null;
    });
    if (storage.release) storage.release();
    storage.release = null;
  }
  Module['kovrinLeave'] = leave;
  // A game that stopped (a file that did not load, a fault) saves nothing
  // more, and lets the next tab play.
  var pageAbort = Module['onAbort'];
  Module['onAbort'] = function (what) {
    leave();
    if (pageAbort) pageAbort(what);
  };

  // --- Keeping the saves.

  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The files of a folder that differ from the browser's copy.
  function changedFiles(folder) {
    var changed = [];
    (function walk(path) {
      FS.readdir(path).forEach(function (name) {
        if (name === '.' || name === '..' || /\.tmp$/.test(name)) return;
        var child = path + '/' + name;
        var node = FS.stat(child);
        if (FS.isDir(node.mode)) {
          walk(child);
        } else if (FS.isFile(node.mode)) {
          var bytes = FS.readFile(child);
          if (!same(bytes, storage.kept[child])) changed.push({path: child, bytes: bytes, mode: node.mode});
        }
      });
    })(folder);
    return changed;
  }

  function settle() {
    if (storage.busy > 0) return;
    var waiting = storage.waiting;
    storage.waiting = [];
    waiting.forEach(function (resolve) { resolve(); });
  }

  function failed(error) {
    storage.failures++;
    console.warn('kovrin: the browser did not keep a save', error);
    // One failure may pass (the next save tries again); two running are said.
    if (storage.failures >= 2 && storage.state === 'on') {
      storage.state = 'failing';
      news('failing');
    }
  }

  // After the first play whose records were kept, the browser is asked once
  // to keep them as long as the player does (not to evict them when space
  // runs short); the asking is noted, so it is asked once.
  var ASKED = HOME + 'asked-to-keep';
  function askToKeep() {
    try {
      if (!navigator.storage || !navigator.storage.persist || localStorage.getItem(ASKED)) return;
      localStorage.setItem(ASKED, '1');
    } catch (error) {
      return;  // no storage of that kind here: nothing to ask for either
    }
    navigator.storage.persist().catch(function () {});
  }

  function kept() {
    storage.failures = 0;
    if (storage.state === 'failing') {
      storage.state = 'on';
      news('saving');
    }
  }

  // A later page read the records: this one keeps nothing more, and says so.
  function superseded() {
    if (storage.state === 'left' || storage.state === 'off') return;
    storage.state = 'left';
    news('stale');
  }

  // Copies every changed file to IndexedDB, one transaction a folder, asked
  // to commit at once where there are locks: the copy is on its way before
  // the game goes on. The claim's check goes first: a copy of a page read
  // before another is refused whole.
  function copyToBrowser() {
    if (storage.state !== 'on' && storage.state !== 'failing') return;
    FOLDERS.forEach(function (folder) {
      var db = storage.db[folder];
      var files = changedFiles(folder).filter(function (f) { return !storage.unkept[f.path]; });
      if (files.length === 0) return;
      if (!db) {
        failed('the database was closed for a later version of the page');
        return;
      }
      var tx;
      var stale = false;
      storage.busy++;
      var finish = function (error) {
        storage.busy--;
        if (stale) {
          superseded();
        } else if (error) {
          failed(error);
        } else {
          files.forEach(function (f) { storage.kept[f.path] = f.bytes; });
          kept();
          if (files.some(function (f) { return f.path === '/save/config'; })) askToKeep();
        }
        settle();
      };
      try {
        tx = db.transaction([STORE], 'readwrite');
        tx.oncomplete = function () { finish(null); };
        tx.onabort = function () { finish(tx.error || 'the copy was aborted'); };
        var store = tx.objectStore(STORE);
        var next = [CLAIM, (storage.claim[folder] || 0) + 1];
        var check = store.add({generation: next[1]}, next);
        check.onerror = function () { stale = check.error && check.error.name === 'ConstraintError'; };
        store.delete(next);
        var now = new Date();
        files.forEach(function (f) {
          store.put({timestamp: now, mode: f.mode, contents: f.bytes}, f.path);
        });
        // Asked to commit at once where the lock keeps to one writer (a tab
        // may close in this very task). Without locks the claim's check is
        // all that stops a stale copy, and a failed add undoes the rest
        // only before commit() (Firefox commits the rest after it): there
        // the copy commits by itself once its requests are done.
        if (tx.commit && LOCKS) tx.commit();
      } catch (error) {
        if (tx) {
          tx.onabort = null;
          tx.oncomplete = null;
          try { tx.abort(); } catch (ignored) { /* already finished */ }
        }
        finish(error);
      }
    });
  }

  // Called by the game once a save is complete (sys_web.cpp).
  Module['kovrinPersist'] = copyToBrowser;
  // The page may go away at any moment from here: copy what is not kept,
  // and let the next tab have the game.
  window.addEventListener('pagehide', function () {
    copyToBrowser();
    if (lease.held) dropLease();
  });
  // Firefox drops what a closing tab starts in pagehide (its transaction
  // and its word on the channel alike): the lease is let go as the page is
  // asked to unload, while it still runs. (Should it stay after all, its
  // next beat takes the lease back where no other tab has taken it.)
  window.addEventListener('beforeunload', function () {
    if (lease.held) going();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') copyToBrowser();
  });

  // Resolves once every save so far is in IndexedDB, or could not be put
  // there (a failed copy is tried again here).
  Module['kovrinSaved'] = function () {
    return new Promise(function (resolve) {
      storage.waiting.push(resolve);
      copyToBrowser();
      settle();
    });
  };
});
