// pre.js - the browser's part in starting the game, run before its main
// (emscripten --pre-js): the screen's settings, one game per browser, and
// the save folders.
//
// The run tree's pictures and sounds come packed with the page. save/ and
// replay/ are folders in memory; the browser keeps a copy of their files in
// IndexedDB, read back here before the game starts, and every completed
// save is copied there at once (kovrinPersist). The copy is laid out as
// emscripten's IDBFS lays out a mount (one database per folder, named after
// it, a store "FILE_DATA" of {timestamp, mode, contents} by path), so the
// records of earlier visits are found. IDBFS itself is not used: it copies
// in several rounds (a tab closed meanwhile loses the save) and its late
// answer would write older files over the game's.
//
// The page is told what happens through Module.kovrinNews(what):
//   'other-tab'  another tab of this browser runs the game; this one waits
//   'reading'    the records are being read
//   'slow'       ... and the browser has not answered for a while (the
//                page offers Module.kovrinPlayWithoutSaves())
//   'read'       the records are in (or the player chose to go without)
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

  var news = function (what) {
    if (Module['kovrinNews']) Module['kovrinNews'](what);
  };

  // state: 'reading', then 'on' (copies are made), 'off' (nothing is kept),
  // or 'failing' (copies are tried, the last two failed).
  var storage = {state: 'reading', db: {}, kept: {}, busy: 0, failures: 0, waiting: [], release: null};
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
  };

  // Writes what the browser kept into the folders.
  function restore(entries) {
    entries.forEach(function (e) {
      if (!FS.isFile(e.value.mode)) return;
      var parts = e.key.split('/').filter(Boolean);
      for (var i = 1, path = ''; i < parts.length; i++) {
        path += '/' + parts[i - 1];
        if (!FS.analyzePath(path).exists) FS.mkdir(path);
      }
      FS.writeFile(e.key, e.value.contents, {canOwn: false});
      FS.utime(e.key, e.value.timestamp.getTime(), e.value.timestamp.getTime());
      storage.kept[e.key] = e.value.contents;
    });
  }

  // Opens every folder's database and reads it whole; then(error, entries).
  function readAll(then) {
    var left = FOLDERS.length;
    var entries = [];
    var failed = null;
    function doneAll(error) {
      failed = failed || error;
      if (--left === 0) then(failed, entries);
    }
    FOLDERS.forEach(function (folder) {
      var request;
      var answered = false;
      var done = function (error) {
        if (answered) return;
        answered = true;
        doneAll(error);
      };
      try {
        request = indexedDB.open(folder, DB_VERSION);
      } catch (error) {
        done(error || 'no IndexedDB');
        return;
      }
      request.onupgradeneeded = function () {
        var db = request.result;
        var store = db.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                        : db.createObjectStore(STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
      };
      request.onerror = function (event) {
        event.preventDefault();
        done(request.error || 'IndexedDB refused');
      };
      request.onblocked = function () { done('IndexedDB blocked'); };
      request.onsuccess = function () {
        var db = request.result;
        storage.db[folder] = db;
        try {
          var cursor = db.transaction([STORE], 'readonly').objectStore(STORE).openCursor();
          cursor.onsuccess = function () {
            var c = cursor.result;
            if (!c) {
              done(null);
              return;
            }
            entries.push({key: c.key, value: c.value});
            c.continue();
          };
          cursor.onerror = function (event) {
            event.preventDefault();
            done(cursor.error);
          };
        } catch (error) {
          done(error);
        }
      };
    });
  }

  function openStorage() {
    news('reading');
    var slow = setTimeout(function () { if (!started) news('slow'); }, SLOW_MS);
    readAll(function (error, entries) {
      clearTimeout(slow);
      // An answer after the player went on without saves changes nothing.
      if (started) return;
      if (error) {
        console.warn('kovrin: playing without saves kept in the browser', error);
      } else {
        restore(entries);
      }
      start(error ? 'off' : 'on');
    });
  }

  // One game per browser: the lock is held from before the records are read
  // until the game has ended and its saves are kept (kovrinLeave), or the
  // tab closes. A second tab waits for it, and so reads what the first kept.
  if (navigator.locks && navigator.locks.request) {
    var hold = function () {
      return new Promise(function (resolve) {
        storage.release = resolve;
        openStorage();
      });
    };
    navigator.locks.request('kovrin-game', {ifAvailable: true}, function (lock) {
      if (lock) return hold();
      news('other-tab');
      navigator.locks.request('kovrin-game', hold);
      return null;
    }).catch(function (error) {
      console.warn('kovrin: no lock on the game', error);
      if (!storage.release) openStorage();
    });
  } else {
    openStorage();
  }
  Module['kovrinLeave'] = function () {
    if (storage.release) storage.release();
    storage.release = null;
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
      if (!db || files.length === 0) return;
      var tx;
      storage.busy++;
      var finish = function (error) {
        storage.busy--;
        if (error) {
          failed(error);
        } else {
          files.forEach(function (f) { storage.kept[f.path] = f.bytes; });
          kept();
        }
        settle();
      };
      try {
        tx = db.transaction([STORE], 'readwrite');
        tx.oncomplete = function () { finish(null); };
        tx.onabort = function () { finish(tx.error || 'the copy was aborted'); };
        var store = tx.objectStore(STORE);
        var now = new Date();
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
