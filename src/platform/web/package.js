// package.js - the run tree's pictures and sounds: the data package
// kovrin.data (made by cmake/web-package.cmake: a line of JSON listing
// each file's path and size, a newline, then their bytes in that order),
// fetched and written into the game's file system before its main runs
// (emscripten --pre-js).
//
// The download starts as soon as kovrin.js runs, beside kovrin.wasm's, and
// its bytes are gathered as they come, the page told how far it has got
// (Module.setStatus). The files are then written a few at a time, each
// batch a task of its own no longer than SLICE_MS, so that the page stays
// free to answer while the game loads, however slow the machine.
(function () {
  var SLICE_MS = 4;
  var NAME = 'kovrin.data';
  var NEWLINE = 10;

  function status(text) {
    if (Module['setStatus']) Module['setStatus'](text);
  }

  // The list at the package's head: [[path, size], ...].
  function parseList(bytes) {
    var list = JSON.parse(new TextDecoder().decode(bytes));
    var ok = Array.isArray(list) && list.every(function (f) {
      return Array.isArray(f) && typeof f[0] === 'string' && f[0].charAt(0) === '/' &&
             Number.isInteger(f[1]) && f[1] >= 0;
    });
    if (!ok) throw new Error(NAME + ' does not start with its list of files');
    return list;
  }

  // Reads the response's body as it comes: resolves to {list, bytes}, the
  // files' bytes one after the other as the list has them.
  function readPackage(response) {
    if (!response.ok) throw new Error(NAME + ': HTTP ' + response.status);
    var reader = response.body.getReader();
    var head = [];       // chunks before the end of the list
    var headLength = 0;
    var list = null;
    var bytes = null;    // the files' bytes, once the list is known
    var filled = 0;
    var received = 0;
    var total = 0;       // the package's whole length, once known

    function take(chunk) {
      received += chunk.length;
      if (!list) {
        var end = chunk.indexOf(NEWLINE);
        if (end < 0) {
          head.push(chunk);
          headLength += chunk.length;
          return;
        }
        var line = new Uint8Array(headLength + end);
        var at = 0;
        head.forEach(function (c) { line.set(c, at); at += c.length; });
        line.set(chunk.subarray(0, end), at);
        head = null;
        list = parseList(line);
        var size = list.reduce(function (sum, f) { return sum + f[1]; }, 0);
        total = line.length + 1 + size;
        bytes = new Uint8Array(size);
        chunk = chunk.subarray(end + 1);
      }
      if (filled + chunk.length > bytes.length) throw new Error(NAME + ' is longer than its list says');
      bytes.set(chunk, filled);
      filled += chunk.length;
    }

    function next() {
      return reader.read().then(function (step) {
        if (step.done) {
          if (!list || filled < bytes.length) throw new Error(NAME + ' is cut short');
          return {list: list, bytes: bytes};
        }
        take(step.value);
        status('Downloading data... (' + received + '/' + (total || received) + ')');
        return next();
      });
    }
    return next();
  }

  // Writes the files, SLICE_MS' worth at a time, then calls done().
  function unpack(pkg, done) {
    var i = 0;
    var start = 0;
    function batch() {
      var until = performance.now() + SLICE_MS;
      do {
        var path = pkg.list[i][0];
        var end = start + pkg.list[i][1];
        var slash = path.lastIndexOf('/');
        var folder = path.slice(0, slash) || '/';
        FS.createPath('/', folder, true, true);
        // The file system keeps the view: no copy.
        FS.createDataFile(folder, path.slice(slash + 1), pkg.bytes.subarray(start, end), true, true, true);
        start = end;
        i++;
      } while (i < pkg.list.length && performance.now() < until);
      if (i < pkg.list.length) setTimeout(batch, 0);
      else done();
    }
    if (pkg.list.length) batch();
    else done();
  }

  var loading = fetch(NAME, {credentials: 'same-origin'}).then(readPackage);
  loading.catch(function () {});  // said below, once the game waits for it

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('kovrin-package');
    loading.then(function (pkg) {
      unpack(pkg, function () { removeRunDependency('kovrin-package'); });
    }).catch(function (error) {
      try {
        abort('the game\'s pictures and sounds did not load (' + (error && error.message || error) + ')');
      } catch (stopped) {
        // abort() has told the page and stopped the runtime; its throw
        // only unwinds, and nothing is left here to unwind.
      }
    });
  });
})();
