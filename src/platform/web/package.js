// package.js - the run tree's pictures and sounds: the data package made
// by cmake/web-package.cmake, fetched and written into the game's file
// system before its main runs (emscripten --pre-js). kovrin.data starts with
// a line of JSON listing each file's path and size and the package's other
// pieces (kovrin-2.data, ...) with theirs; the files' bytes follow, in that
// order, across the pieces.
//
// The download starts as soon as kovrin.js runs, beside kovrin.wasm's, the
// other pieces as soon as the list has come; their bytes are gathered as
// they come, the page told how far it has got (Module.setStatus). The files
// are then written a few at a time, each batch a task of its own no longer
// than SLICE_MS, so that the page stays free to answer while the game
// loads, however slow the machine.
(function () {
  var SLICE_MS = 4;
  var TELL_MS = 50;  // how often the page is told how far the download is, at most
  var NAME = 'kovrin.data';
  var NEWLINE = 10;

  function status(text) {
    if (Module['setStatus']) Module['setStatus'](text);
  }

  function sizes(list, paths) {
    return Array.isArray(list) && list.every(function (f) {
      return Array.isArray(f) && typeof f[0] === 'string' && paths.test(f[0]) &&
             Number.isInteger(f[1]) && f[1] >= 0;
    });
  }
  // The list at the package's head: {files: [[path, size], ...],
  // more: [[piece, size], ...]}.
  function parseList(bytes) {
    var list = JSON.parse(new TextDecoder().decode(bytes));
    // The files' paths in the game's file system; the pieces' beside this page.
    if (!list || !sizes(list.files, /^\//) || !sizes(list.more, /^[\w-]+\.data$/)) {
      throw new Error(NAME + ' does not start with its list of files');
    }
    return list;
  }
  function sum(list) {
    return list.reduce(function (total, f) { return total + f[1]; }, 0);
  }

  // Fetches name and hands each chunk of its body to take(chunk) as it
  // comes; resolves once it has all come.
  function stream(name, take) {
    return fetch(name, {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
      var reader = response.body.getReader();
      function next() {
        return reader.read().then(function (step) {
          if (step.done) return;
          take(step.value);
          return next();
        });
      }
      return next();
    });
  }

  // Resolves to {files, bytes}: the list of files and their bytes one
  // after the other.
  function download() {
    var head = [];       // chunks before the end of the list
    var headLength = 0;
    var list = null;
    var bytes = null;    // the files' bytes, once the list is known
    var received = 0;
    var total = 0;       // all the pieces' length, once known
    var others = [];     // the other pieces' downloads
    var first = {name: NAME, at: 0, end: 0};

    var toldAt = -Infinity;
    function told() {
      var now = performance.now();
      if (now - toldAt < TELL_MS && received !== total) return;
      toldAt = now;
      status('Downloading data... (' + received + '/' + (total || received) + ')');
    }
    // Puts a piece's chunk in its place.
    function put(piece, chunk) {
      if (piece.at + chunk.length > piece.end) throw new Error(piece.name + ' is longer than its list says');
      bytes.set(chunk, piece.at);
      piece.at += chunk.length;
    }
    function piece(name, at, end) {
      var p = {name: name, at: at, end: end};
      return stream(name, function (chunk) {
        received += chunk.length;
        put(p, chunk);
        told();
      }).then(function () {
        if (p.at < p.end) throw new Error(name + ' is cut short');
      });
    }

    function takeFirst(chunk) {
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
        var size = sum(list.files);
        total = line.length + 1 + size;
        bytes = new Uint8Array(size);
        // The first piece holds what the others do not; the others follow.
        first.end = size - sum(list.more);
        if (first.end < 0) throw new Error(NAME + '\'s list of pieces is longer than its list of files');
        at = first.end;
        list.more.forEach(function (p) {
          var got = piece(p[0], at, at + p[1]);
          got.catch(function () {});  // said once the first piece is in
          others.push(got);
          at += p[1];
        });
        chunk = chunk.subarray(end + 1);
      }
      put(first, chunk);
      told();
    }

    return stream(NAME, takeFirst).then(function () {
      if (!list || first.at < first.end) throw new Error(NAME + ' is cut short');
      return Promise.all(others);
    }).then(function () {
      return {files: list.files, bytes: bytes};
    });
  }

  // Writes the files, SLICE_MS' worth at a time, then calls done().
  function unpack(pkg, done) {
    var i = 0;
    var start = 0;
    function batch() {
      var until = performance.now() + SLICE_MS;
      do {
        var path = pkg.files[i][0];
        var end = start + pkg.files[i][1];
        var slash = path.lastIndexOf('/');
        var folder = path.slice(0, slash) || '/';
        FS.createPath('/', folder, true, true);
        // The file system keeps the view: no copy.
        FS.createDataFile(folder, path.slice(slash + 1), pkg.bytes.subarray(start, end), true, true, true);
        start = end;
        i++;
      } while (i < pkg.files.length && performance.now() < until);
      if (i < pkg.files.length) setTimeout(batch, 0);
      else done();
    }
    if (pkg.files.length) batch();
    else done();
  }

  var loading = download();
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
