// package.js - the run tree's pictures and sounds: the data package made
// by cmake/web-package.cmake, fetched and written into the game's file
// system before its main runs (emscripten --pre-js). kovrin.data starts with
// a line of JSON listing each file's path and size and the package's other
// pieces (kovrin-2.data, ...) with theirs; the files' bytes follow, in that
// order, across the pieces.
//
// The sounds are not in the pieces: each is a late file of its own, named
// after its content (cmake/web-package.cmake), which the list names with
// its size and SHA-256. Those marked early (the effects and the title's
// piece of music) are fetched as soon as the game may start, the others
// (the rest of the music) the first time the game plays them (Module.kovrinLate, which library_kovrin.js asks), so the
// page waits for the program and the pictures alone, and a piece the game
// never plays is never fetched. A late file that cannot be fetched, or
// whose size or SHA-256 (where the browser can compute it) is not the
// list's, is missing: library_kovrin.js then does what the desktop does
// when the file is not there.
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
    if (!list || !sizes(list.files, /^\//) || !sizes(list.more, /^[\w-]+\.data$/) ||
        !lateList(list.late || [])) {
      throw new Error(NAME + ' does not start with its list of files');
    }
    list.late = list.late || [];
    return list;
  }
  function lateList(list) {
    return Array.isArray(list) && list.every(function (f) {
      return f && typeof f.path === 'string' && /^\//.test(f.path) && Number.isInteger(f.size) && f.size >= 0 &&
             typeof f.name === 'string' && /^[\w-]+\.data$/.test(f.name) &&
             typeof f.sha256 === 'string' && /^[0-9a-f]{64}$/.test(f.sha256);
    });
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
      return {files: list.files, bytes: bytes, late: list.late};
    });
  }

  // Writes the files, SLICE_MS' worth at a time, then calls done().
  function unpack(pkg, done) {
    var i = 0;
    var start = 0;
    function batch() {
      var until = performance.now() + SLICE_MS;
      do {
        var end = start + pkg.files[i][1];
        // The file system keeps the view: no copy.
        place(pkg.files[i][0], pkg.bytes.subarray(start, end));
        start = end;
        i++;
      } while (i < pkg.files.length && performance.now() < until);
      if (i < pkg.files.length) setTimeout(batch, 0);
      else done();
    }
    if (pkg.files.length) batch();
    else done();
  }

  function place(path, bytes) {
    var slash = path.lastIndexOf('/');
    var folder = path.slice(0, slash) || '/';
    FS.createPath('/', folder, true, true);
    FS.createDataFile(folder, path.slice(slash + 1), bytes, true, true, true);
  }

  // The late files by their path in the game's file system: state
  // 'waiting' (not asked for yet), 'coming', 'in' (in the file system) or
  // 'missing'; the calls waiting for it to come or fail.
  var late = {};
  function hex(digest) {
    return Array.from(new Uint8Array(digest), function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
  }
  // A service worker keeps the page's files for offline play, and each
  // late file it sees fetched. One that took over the page after a late file
  // was fetched past it is asked for that file again: it takes it from the
  // browser's cache (no second download) and keeps it.
  function worker() {
    return typeof navigator !== 'undefined' && navigator.serviceWorker ? navigator.serviceWorker : null;
  }
  function keep(file) {
    file.kept = true;
    fetch(file.entry.name, {credentials: 'same-origin'}).then(function (r) { return r.arrayBuffer(); })
      .catch(function () {});
  }
  if (worker()) {
    worker().addEventListener('controllerchange', function () {
      Object.keys(late).forEach(function (path) {
        if (late[path].state === 'in' && !late[path].kept) keep(late[path]);
      });
    });
  }
  function fetchLate(file) {
    file.state = 'coming';
    file.kept = !!(worker() && worker().controller);
    fetch(file.entry.name, {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw new Error(file.entry.name + ': HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (body) {
      if (body.byteLength !== file.entry.size) throw new Error(file.entry.name + ' is not the size its list says');
      if (typeof crypto === 'undefined' || !crypto.subtle) return body;
      return crypto.subtle.digest('SHA-256', body).then(function (digest) {
        if (hex(digest) !== file.entry.sha256) throw new Error(file.entry.name + ' is not the file its list names');
        return body;
      });
    }).then(function (body) {
      place(file.entry.path, new Uint8Array(body));
      if (!file.kept && worker() && worker().controller) keep(file);
      return 'in';
    }, function () {
      return 'missing';
    }).then(function (state) {
      file.state = state;
      var waiting = file.waiting;
      file.waiting = [];
      waiting.forEach(function (done) { done(state === 'in'); });
    });
  }
  Module['kovrinLate'] = {
    // The state of the file at path (resolved), or undefined for a file
    // that is no late file.
    state: function (path) {
      return late[path] ? late[path].state : undefined;
    },
    // Fetches the file at path unless it has been; done(whether it is in)
    // once it has come or failed (at once when it has already).
    want: function (path, done) {
      var file = late[path];
      if (!file) return;
      if (file.state === 'in' || file.state === 'missing') {
        if (done) done(file.state === 'in');
        return;
      }
      if (done) file.waiting.push(done);
      if (file.state === 'waiting') fetchLate(file);
    },
  };

  var loading = download();
  loading.catch(function () {});  // said below, once the game waits for it

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('kovrin-package');
    loading.then(function (pkg) {
      pkg.late.forEach(function (entry) {
        late[entry.path] = {entry: entry, state: 'waiting', waiting: []};
      });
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

  // Once the page may offer to play (the runtime is up, "Tap to play"
  // shown), the early files, while the player reads it and the logo shows.
  Module['postRun'] = Module['postRun'] || [];
  Module['postRun'].push(function () {
    Object.keys(late).forEach(function (path) {
      if (late[path].entry.early) Module['kovrinLate'].want(path);
    });
  });
})();
