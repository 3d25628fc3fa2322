// pre.js - the browser's part in starting the game, run before its main
// (emscripten --pre-js): the screen's settings and the save folders.
//
// The run tree's pictures and sounds come packed with the page. save/ and
// replay/ live in the browser's IndexedDB, read back here before the game
// starts; the game writes them at the same moments as on the desktop, and
// every save is copied to IndexedDB right after (kovrinPersist). A browser
// that refuses storage still plays: the folders then live in memory only.

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The game hands over whole finished frames (platform/soft): locking the
  // screen needs no copy of the canvas, and the pixels come opaque.
  SDL.defaults.copyOnLock = false;
  SDL.defaults.discardOnLock = true;
  SDL.defaults.opaqueFrontBuffer = false;

  var folders = ['/save', '/replay'];
  var storage = {on: false, busy: false, again: false, waiting: []};
  Module['kovrinStorage'] = storage;

  folders.forEach(function (folder) {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
  });
  // The run tree has replay/0; the game never makes folders itself.
  function makeReplayFolder() {
    if (!FS.analyzePath('/replay/0').exists) FS.mkdir('/replay/0');
  }

  function settle() {
    if (storage.busy || storage.again) return;
    var waiting = storage.waiting;
    storage.waiting = [];
    waiting.forEach(function (resolve) { resolve(); });
  }

  // Copies save/ and replay/ to IndexedDB; a save made meanwhile copies
  // again once this copy is done.
  function copyToBrowser() {
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    storage.again = false;
    FS.syncfs(false, function (error) {
      storage.busy = false;
      if (error) {
        storage.on = false;
        storage.again = false;
        console.warn('kovrin: the browser refused to keep the saves', error);
      }
      if (storage.again) copyToBrowser();
      settle();
    });
  }

  var scheduled = false;
  // Called by the game after each save (sys_web.cpp). The copy starts once
  // the game hands the browser its turn, when the file has its final name.
  Module['kovrinPersist'] = function () {
    if (!storage.on || scheduled) return;
    scheduled = true;
    Promise.resolve().then(function () {
      scheduled = false;
      copyToBrowser();
    });
  };
  // Resolves once every save so far is in IndexedDB (or storage is off).
  Module['kovrinSaved'] = function () {
    return new Promise(function (resolve) {
      storage.waiting.push(resolve);
      if (!scheduled) settle();
    });
  };

  addRunDependency('kovrin-storage');
  var started = false;
  function start(error) {
    if (started) return;
    started = true;
    storage.on = !error;
    if (error) console.warn('kovrin: playing without saves kept in the browser', error);
    makeReplayFolder();
    removeRunDependency('kovrin-storage');
  }
  try {
    FS.syncfs(true, start);
  } catch (error) {
    start(error);
  }
  // A browser that never answers is treated as one that refuses.
  setTimeout(function () { start('no answer from IndexedDB'); }, 5000);
});
