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
// One origin serves many programs (a game portal's folders, a free host's
// projects), so every name the page keeps things under is the game's and
// its folder's: the databases "kovrin:/FOLDER/:save" and ":replay", the
// lock "kovrin:/FOLDER/:game" (the worker's caches, sw.js, likewise). Pages
// of earlier versions kept the records in the databases "/save" and
// "/replay", names any program of the origin may use: while the game's own
// database of a folder is empty, the game's files found there (their names
// and sizes) are moved over; those databases are only ever read.
//
// The page is told what happens through Module.kovrinNews(what, detail):
//   'other-tab'  another tab of this browser runs the game; this one waits
//   'reading'    the records are being read
//   'slow'       ... and the browser has not answered, or the other tab
//                has not let go, for a while (the page offers
//                Module.kovrinPlayWithoutSaves())
//   'read'       the records are in (or the player chose to go without)
//   'damaged'    records that could not be read, or whose names run
//                through one of the game's files, were left out (detail:
//                their names); the rest are in
//   'refused'    the browser keeps nothing; the game plays on regardless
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
  var OLD_FILES = {'/save/config': 4096, '/save/work.sav': 4096, '/save/item_wk.sav': 4096,
                   '/replay/0/replay_data_j0.dat': 144000};
  var GAME_FILES = Object.keys(OLD_FILES);

  var news = function (what, detail) {
    if (Module['kovrinNews']) Module['kovrinNews'](what, detail);
  };

  // state: 'reading', then 'on' (copies are made), 'off' (nothing is kept),
  // or 'failing' (copies are tried, the last two failed); 'left' once the
  // tab has let go of the game (it writes nothing more). `dropped`: the
  // keys of the records left out, by folder, deleted from the game's own
  // database with the folder's next copy (made at once), so that each is
  // named once.
  var storage = {state: 'reading', db: {}, kept: {}, busy: 0, failures: 0, waiting: [], release: null,
                 dropped: {}};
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
    if (storage.state === 'off' && !storage.declined) news('refused');
    removeRunDependency('kovrin-storage');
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
  // and restores nothing.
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
  // records left out, each once.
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
      // (An earlier page's database is only ever read.)
      if (why && !e.moved) (storage.dropped[e.folder] = storage.dropped[e.folder] || []).push(e.key);
      if (why) {
        var name = String(e.key).slice(0, 80);
        console.warn('kovrin: a stored record left out (' + why + '):', name);
        if (skipped.indexOf(name) < 0) skipped.push(name);
      }
    });
    return skipped;
  }

  // Reads one database's store whole into entries ({folder, key, value});
  // then(error, db). With `old`, the database is one an earlier page kept
  // under a name of the whole origin: opened at whatever version it is,
  // never made (an open that would make it is undone), and only the game's
  // own files of it are taken.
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
      try {
        var cursor = db.transaction([STORE], 'readonly').objectStore(STORE).openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) {
            if (old) db.close();
            done(null, db);
            return;
          }
          var value = c.value;
          if (!old) {
            entries.push({folder: folder, key: c.key, value: value});
          } else if (OLD_FILES[c.key] && c.key.indexOf(folder + '/') === 0 && value &&
                     value.contents instanceof Uint8Array && value.contents.length === OLD_FILES[c.key]) {
            entries.push({folder: folder, key: c.key, value: value, moved: true});
          }
          c.continue();
        };
        cursor.onerror = function (event) {
          event.preventDefault();
          if (old) db.close();
          done(old ? null : cursor.error);
        };
      } catch (error) {
        if (old) db.close();
        done(old ? null : error);
      }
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
        skipped = restore(entries);
      }
      start(error ? 'off' : 'on');
      if (skipped.length > 0) news('damaged', skipped);
      // Records moved from an earlier page's database go into the game's
      // own, and the records left out go.
      if (skipped.length > 0 || entries.some(function (e) { return e.moved; })) copyToBrowser();
    });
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
  if (navigator.locks && navigator.locks.request) {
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
    openStorage();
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

  // Copies every changed file to IndexedDB, one transaction a folder, asked
  // to commit at once: the copy is on its way before the game goes on.
  function copyToBrowser() {
    if (storage.state !== 'on' && storage.state !== 'failing') return;
    FOLDERS.forEach(function (folder) {
      var db = storage.db[folder];
      var files = changedFiles(folder);
      var dropped = storage.dropped[folder] || [];
      if (files.length === 0 && dropped.length === 0) return;
      if (!db) {
        failed('the database was closed for a later version of the page');
        return;
      }
      var tx;
      storage.busy++;
      var finish = function (error) {
        storage.busy--;
        if (error) {
          failed(error);
        } else {
          files.forEach(function (f) { storage.kept[f.path] = f.bytes; });
          if (storage.dropped[folder] === dropped) delete storage.dropped[folder];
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
        var now = new Date();
        // The records left out go first: a file of the same name put after.
        dropped.forEach(function (key) { store.delete(key); });
        files.forEach(function (f) {
          store.put({timestamp: now, mode: f.mode, contents: f.bytes}, f.path);
        });
        if (tx.commit) tx.commit();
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
  // The page may go away at any moment from here: copy what is not kept.
  window.addEventListener('pagehide', copyToBrowser);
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
