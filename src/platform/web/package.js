// package.js - the run tree's pictures and sounds: the data package made
// by cmake/web-package.cmake, fetched and written into the game's file
// system before its main runs (emscripten --pre-js), and the program
// compiled (instantiateWasm). kovrin.data starts with a line of JSON
// listing each file's path and size and the package's other pieces
// (kovrin-2.data, ...) with theirs; the files' bytes follow, in that order,
// across the pieces.
//
// The sounds are not in the pieces: each is a late file of its own, named
// after its content (cmake/web-package.cmake), which the list names with
// its size and SHA-256. Those marked early are fetched as soon as the game
// may start (the title's piece of music first, then the effects), the
// others (the rest of the music) the first time the game plays them
// (Module.kovrinLate, which library_kovrin.js asks), so the page waits for
// the program and the pictures alone, and a piece the game never plays is
// never fetched. A late file that never comes right is missing:
// library_kovrin.js then plays on without that sound.
//
// The page (index.html, made by cmake/web-names.cmake) names the build's
// files by their content (kovrin.HASH.wasm, ...) and lists each with its
// size and SHA-256 and those of its gzipped copy (#kovrin-files): every
// fetch here is of such a name and checked against the list, so a page
// never takes another build's file, and asked again (fetchAgain) after a
// network error, a failed answer or bytes that are not the list's, for
// about a minute, before the page is told anything: a host's blip costs a
// wait, and a visitor who comes while a new build is being uploaded waits
// until its files are all there. Where the browser can expand gzip itself
// the gzipped copies are fetched and expanded here, whatever the host does
// with them. What came and was checked goes into the build's cache (Cache
// Storage, "kovrin:/FOLDER/:BUILD", as the worker names it), where the
// worker's install finds it: each file crosses the network once, whatever
// the host says about storing it.
//
// boot.js (in the page) has fetched the program and the pictures beside
// kovrin.js, and counted them on the bar (Module.kovrinEarly); without it
// they are fetched here, the page told how far (Module.setStatus). The
// files are written a few at a time, each batch a task of its own no
// longer than SLICE_MS, so that the page stays free to answer while the
// game loads, however slow the machine.
(function () {
  var SLICE_MS = 4;
  var TELL_MS = 50;  // how often the page is told how far the download is, at most
  var NAME = 'kovrin.data';
  var NEWLINE = 10;

  // <retry> (cmake/web-offline.cmake copies this part into the worker, and
  // cmake/web-names.cmake into boot.js: all ask again the same way)
  // The waits before each new try of a fetch that failed: about a minute in
  // all, short at first (a host's blip), longer later (an upload under way).
  var RETRY_MS = [250, 500, 1000, 2000, 4000, 8000, 12000, 16000, 16000];
  // Whether a failed answer may yet come right: the server's trouble (5xx),
  // too many asking (408, 429), or a name not there yet (404: the build's
  // names carry their content, so a missing one is still on its way).
  function worthAgain(status) {
    return status === 404 || status === 408 || status === 429 || status >= 500;
  }
  // Fetches url and resolves to take(response), which throws when the bytes
  // are not right (cut short, not the list's). Asks again after a network
  // error, an answer worth asking again or bytes that were not right, each
  // time after a longer wait; rejects with the last error once the waits
  // are used up (the first try's: what the later ones say may be only the
  // network going), at once for an answer that cannot come right.
  function fetchAgain(url, options, take) {
    var tries = 0;
    var first = null;
    function attempt() {
      return fetch(url, options).then(function (response) {
        if (!response.ok) {
          var failed = /** @type {Error & {final?: boolean}} */ (new Error(url + ': HTTP ' + response.status));
          failed.final = !worthAgain(response.status);
          throw failed;
        }
        return take(response);
      }).catch(function (error) {
        first = first || error;
        if (error && error.final) throw error;
        if (tries >= RETRY_MS.length) throw first;
        var wait = RETRY_MS[tries++];
        return new Promise(function (resolve) { setTimeout(resolve, wait); }).then(attempt);
      });
    }
    return attempt();
  }

  function hex(digest) {
    return Array.from(new Uint8Array(digest), function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
  }
  // Resolves to the bytes when they are the file's (its size, and its
  // SHA-256 where the list has one and the browser can compute it: not on
  // a plain-http address), else throws.
  function check(file, bytes) {
    if (file.size !== undefined && bytes.length !== file.size) {
      throw new Error(file.name + (bytes.length < file.size ? ' is cut short' : ' is longer than its list says'));
    }
    if (!file.sha256 || typeof crypto === 'undefined' || !crypto.subtle) return Promise.resolve(bytes);
    return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
      if (hex(digest) !== file.sha256) throw new Error(file.name + ' is not the file its list names');
      return bytes;
    });
  }

  // Reads a body to its end, got(bytes so far) and each(chunk, at: the
  // bytes before it) told of every chunk as it comes (either may be
  // null); resolves to all its bytes.
  function readAll(body, got, each) {
    var reader = body.getReader();
    var chunks = [];
    var length = 0;
    function next() {
      return reader.read().then(function (step) {
        if (step.done) return;
        chunks.push(step.value);
        length += step.value.length;
        if (got) got(length);
        if (each) each(step.value, length - step.value.length);
        return next();
      });
    }
    return next().then(function () {
      var bytes = new Uint8Array(length);
      var at = 0;
      chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
      return bytes;
    });
  }

  // Fetches a file of the list ({name, size, sha256}) whole, got(bytes so
  // far of this try) told as they come, asked again until its bytes are
  // right; resolves to them.
  function gather(file, got) {
    return fetchAgain(file.name, {credentials: 'same-origin'}, function (response) {
      return readAll(response.body, got, null).then(function (bytes) {
        return check(file, bytes);
      });
    });
  }
  // </retry>

  // The page's list of the build's files ({"kovrin.data": {name, size,
  // sha256}, ...}) and the build's name, or none (the program run on its
  // own: the files by their plain names, unchecked).
  var page = (function () {
    var found = {files: {}, build: ''};
    try {
      var list = document.getElementById('kovrin-files');
      var meta = /** @type {HTMLMetaElement | null} */ (document.querySelector('meta[name="kovrin-build"]'));
      if (list) found.files = JSON.parse(list.textContent) || {};
      if (meta && /^[0-9a-f]+$/.test(meta.content)) found.build = meta.content;
    } catch (e) {
      // No page around it (a test's): plain names.
    }
    return found;
  })();
  // Where the browser can expand gzip itself, the files the list has a
  // packed (gzipped) copy of come that way (cmake/web-names.cmake): about
  // as small as compression makes them, whatever the host does.
  var canExpand = typeof DecompressionStream === 'function' && typeof Blob === 'function' && typeof Response === 'function';
  // What is fetched for a file of the list: {name, size, sha256} and, for
  // a packed copy, `packed` (the file's own entry) to check it against
  // once expanded.
  function entry(file) {
    var listed = page.files[file];
    if (!listed) return {name: file};
    if (canExpand && listed.packed) {
      return {name: listed.packed.name, size: listed.packed.size, sha256: listed.packed.sha256, packed: listed};
    }
    return listed;
  }
  // A packed copy's bytes expanded, as a stream, or as bytes.
  function expanded(bytes) {
    return new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  }
  function unpacked(file, bytes) {
    if (!file.packed) return Promise.resolve(bytes);
    return new Response(expanded(bytes)).arrayBuffer().then(function (body) { return new Uint8Array(body); });
  }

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

  // The build's cache, which the worker's install takes its copies from;
  // none where there is no build's name, no Cache Storage (plain http), or
  // a worker serves the page already (its cache holds the build).
  var HOME = typeof location !== 'undefined' ? 'kovrin:' + new URL('.', location.href).pathname + ':' : '';
  function worker() {
    return typeof navigator !== 'undefined' && navigator.serviceWorker ? navigator.serviceWorker : null;
  }
  // A build is kept whole or not at all: the page keeps nothing where the
  // browser has no room for what the worker keeps before it takes over
  // (the page, what comes before play, the early sounds), and drops what
  // it kept should a copy still fail.
  var keeping = null;  // a promise: whether there is room
  function room() {
    if (!keeping) {
      keeping = loading.then(function (pkg) {
        var needed = 65536;  // the page itself, the worker's script
        ['kovrin.js', 'kovrin.wasm', NAME].forEach(function (name) { if (page.files[name]) needed += entry(name).size; });
        pkg.late.forEach(function (f) { if (f.early) needed += lateForm(f).size; });
        if (typeof navigator === 'undefined' || !navigator.storage || !navigator.storage.estimate) return true;
        return navigator.storage.estimate().then(function (e) {
          return !e.quota || e.quota - (e.usage || 0) >= needed;
        });
      }).catch(function () { return false; });
    }
    return keeping;
  }
  // The copies on their way into the cache: the note below goes only once
  // they are in, or the worker would find neither a copy nor the note.
  var puts = [];
  function keepCopy(name, bytes, type) {
    if (!page.build || typeof caches === 'undefined' || (worker() && worker().controller)) return;
    var copy = new Response(bytes, {headers: {'Content-Type': type || 'application/octet-stream'}});
    puts.push(room().then(function (ok) {
      if (!ok) return;
      return caches.open(HOME + page.build).then(function (cache) {
        return cache.match(name).then(function (held) { if (!held) return cache.put(name, copy); });
      });
    }).catch(function () {
      // No room after all: nothing half kept (the worker fetches what it
      // needs itself, or keeps nothing either).
      keeping = Promise.resolve(false);
      return caches.delete(HOME + page.build).catch(function () {});
    }));
  }

  // While this page fills the build's cache with the early sounds, a note
  // there (FILLING) tells the worker's install, which would otherwise
  // fetch them itself beside the page, to wait for the page's copies; it
  // goes once they are all in or missing (the worker waits a minute at
  // most: the page may close). The program and the pictures are in before
  // the page registers the worker.
  var FILLING = 'kovrin-filling';
  var notes = [];  // the note's puts and deletes on their way
  function filling(on) {
    if (!page.build || typeof caches === 'undefined' || (on && worker() && worker().controller)) return;
    var name = HOME + page.build;
    notes.push((on ? room() : Promise.all(puts).then(room).then(function (ok) {
      return ok && caches.has(name);
    })).then(function (go) {
      if (!go) return;
      return caches.open(name).then(function (cache) {
        if (on) return cache.put(FILLING, new Response(''));
        return cache.delete(FILLING).then(function () {});
      });
    }).catch(function () {}));
  }

  // The worker's install failed (start.js saw it set aside): it kept
  // nothing, and neither does the page. No more copies; those on their way
  // go once they are in.
  Module['kovrinKeepNothing'] = function () {
    keeping = Promise.resolve(false);
    if (!page.build || typeof caches === 'undefined' || (worker() && worker().controller)) return;
    Promise.all(puts.concat(notes)).then(function () {
      return caches.delete(HOME + page.build);
    }).catch(function () {});
  };

  // Hands each chunk of a stream to each(chunk, at) (at: the bytes before
  // it); a stream that breaks off just ends (what came is checked after).
  function pump(stream, each) {
    var reader = stream.getReader();
    var at = 0;
    function next() {
      return reader.read().then(function (step) {
        if (step.done) return;
        each(step.value, at);
        at += step.value.length;
        return next();
      });
    }
    return next().catch(function () {});
  }

  // Fetches a file of the list whole, each chunk counted by got(bytes so
  // far of this try) as it comes, each chunk also handed to each(chunk);
  // asked again until its bytes are right: a packed copy's once expanded
  // too, unless `asIs`. Resolves to {bytes: the file's (or, asIs, the
  // copy's), fetched: what came}.
  function whole(file, got, each, asIs) {
    return fetchAgain(file.name, {credentials: 'same-origin'}, function (response) {
      var body = response.body;
      var pumped = null;
      // A packed copy reaches each() expanded as it comes (the title's
      // music starts on its first pages); its bytes are checked at the end.
      if (each && file.packed && !asIs) {
        var two = body.tee();
        body = two[0];
        pumped = pump(two[1].pipeThrough(new DecompressionStream('gzip')), each);
        each = null;
      }
      return Promise.all([readAll(body, got, each), pumped]).then(function (read) {
        return check(file, read[0]);
      }).then(function (fetched) {
        if (!file.packed || asIs) return {bytes: fetched, fetched: fetched};
        return unpacked(file, fetched).then(function (bytes) {
          return check(file.packed, bytes);
        }).then(function (bytes) {
          return {bytes: bytes, fetched: fetched};
        });
      });
    });
  }

  // How far the download has got: the bytes of each file counted once
  // (the most any try of it has brought), of all the files the game needs
  // before it starts: kovrin.js (in, as this runs), kovrin.wasm, the pieces.
  var progress = {sizes: {}, got: {}, toldAt: -Infinity};
  function expect(name, size) {
    if (size !== undefined) progress.sizes[name] = size;
    if (!(name in progress.got)) progress.got[name] = 0;
  }
  function count(name, bytes) {
    progress.got[name] = Math.max(progress.got[name] || 0, bytes);
    told();
  }
  function told() {
    var received = 0;
    var total = 0;
    Object.keys(progress.got).forEach(function (name) {
      received += progress.got[name];
      total += Math.max(progress.sizes[name] || 0, progress.got[name]);
    });
    var now = performance.now();
    if (now - progress.toldAt < TELL_MS && received !== total) return;
    progress.toldAt = now;
    status('Downloading data... (' + received + '/' + total + ')');
  }
  // What boot.js (the page's loader of kovrin.js) has fetched already, and
  // counted on the bar: the program's script, the program, the pictures,
  // each a promise of its bytes as fetched (packed or not). None when
  // kovrin.js runs without it: then fetched and counted here.
  var early = Module['kovrinEarly'] || null;
  Module['kovrinEarly'] = null;
  if (!early && page.files['kovrin.wasm']) expect('kovrin.wasm', entry('kovrin.wasm').size);
  // A file as fetched, expanded and checked when it is a packed copy:
  // {bytes, fetched}.
  function opened(file, fetched) {
    if (!file.packed) return Promise.resolve({bytes: fetched, fetched: fetched});
    return unpacked(file, fetched).then(function (bytes) {
      return check(file.packed, bytes);
    }).then(function (bytes) {
      return {bytes: bytes, fetched: fetched};
    });
  }
  function fetchEarly(name, asIs) {
    var file = entry(name);
    if (early && early[name]) {
      return early[name].then(function (fetched) { return asIs ? {bytes: fetched, fetched: fetched} : opened(file, fetched); });
    }
    expect(name, file.size);
    return whole(file, function (n) { count(name, n); }, null, asIs);
  }
  if (early && early['kovrin.js']) {
    early['kovrin.js'].then(function (bytes) {
      keepCopy(entry('kovrin.js').name, bytes, entry('kovrin.js').packed ? 'application/octet-stream' : 'text/javascript');
    }, function () {});
  }

  // Resolves to {files, bytes, late}: the list of files and their bytes one
  // after the other, the late files.
  function download() {
    var first = entry(NAME);
    var fetched = null;
    return fetchEarly(NAME).then(function (got) {
      fetched = got.fetched;
      var head = got.bytes;
      var end = head.indexOf(NEWLINE);
      if (end < 0) throw new Error(NAME + ' is cut short');
      var list = parseList(head.subarray(0, end));
      var size = sum(list.files);
      var bytes = new Uint8Array(size);
      // The first piece holds what the others do not; the others follow.
      var own = size - sum(list.more);
      if (own < 0) throw new Error(NAME + '\'s list of pieces is longer than its list of files');
      var body = head.subarray(end + 1);
      if (body.length > own) throw new Error(NAME + ' is longer than its list says');
      if (body.length < own) throw new Error(NAME + ' is cut short');
      bytes.set(body, 0);
      keepCopy(first.name, fetched);
      var at = own;
      var others = list.more.map(function (p) {
        var piece = {name: p[0], size: p[1]};
        var into = at;
        at += p[1];
        expect(piece.name, piece.size);
        return whole(piece, function (n) { count(piece.name, n); }).then(function (got) {
          bytes.set(got.bytes, into);
        });
      });
      return Promise.all(others).then(function () {
        return {files: list.files, bytes: bytes, late: list.late};
      });
    });
  }

  // The program, fetched and checked as the other files are, then compiled
  // (emscripten's instantiateWasm): a packed copy as it is expanded.
  if (page.files['kovrin.wasm']) {
    Module['instantiateWasm'] = function (imports, receive) {
      var file = entry('kovrin.wasm');
      var type = {headers: {'Content-Type': 'application/wasm'}};
      fetchEarly('kovrin.wasm', true).then(function (got) {
        var bytes = got.bytes;
        keepCopy(file.name, bytes, file.packed ? 'application/octet-stream' : 'application/wasm');
        if (!file.packed) return WebAssembly.instantiate(bytes, imports);
        if (typeof WebAssembly.instantiateStreaming === 'function') {
          return WebAssembly.instantiateStreaming(new Response(expanded(bytes), type), imports);
        }
        return unpacked(file, bytes).then(function (wasm) { return WebAssembly.instantiate(wasm, imports); });
      }).then(function (made) {
        receive(made.instance, made.module);
      }, function (error) {
        stop('the game\'s program did not load', error);
      });
      return {};
    };
  }
  // Stops the game, what failed said (the page puts it in plain words).
  function stop(what, error) {
    try {
      abort(what + ' (' + (error && error.message || error) + ')');
    } catch (stopped) {
      // abort() has told the page and stopped the runtime; its throw
      // only unwinds, and nothing is left here to unwind.
    }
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
  // 'missing' (it did not come right however often it was asked for); the
  // calls waiting for it to come or fail, and those taking its bytes as
  // they come.
  var late = {};
  function settle(file, state) {
    file.state = state;
    var waiting = file.waiting;
    var streams = file.streams;
    file.waiting = [];
    file.streams = [];
    waiting.forEach(function (done) { done(state === 'in'); });
    streams.forEach(function (s) { if (s.done) s.done(state === 'in'); });
  }
  // A late file as it is fetched: its packed copy where there is one.
  function lateForm(entry) {
    var listed = page.files[entry.name];
    if (canExpand && listed && listed.packed) {
      return {name: listed.packed.name, size: listed.packed.size, sha256: listed.packed.sha256, packed: entry};
    }
    return entry;
  }
  function fetchLate(file) {
    var form = lateForm(file.entry);
    var fetched = null;
    file.state = 'coming';
    file.handed = 0;  // the bytes handed to the streams so far, over every try
    file.sofar = [];  // those bytes, for a stream that joins later
    whole(form, null, function (chunk, at) {
      // A new try starts from the first byte: the streams get each byte once.
      var from = file.handed - at;
      if (from >= chunk.length) return;
      var fresh = from > 0 ? chunk.subarray(from) : chunk;
      file.handed += fresh.length;
      file.sofar.push(fresh);
      file.streams.forEach(function (s) { s.take(fresh); });
    }).then(function (got) {
      var bytes = got.bytes;
      fetched = got.fetched;
      file.sofar = null;
      place(file.entry.path, bytes);
      keepCopy(form.name, fetched);
      settle(file, 'in');
    }, function (error) {
      if (typeof console !== 'undefined') console.error('kovrin: ' + file.entry.path + ' did not load: ' + (error && error.message || error));
      settle(file, 'missing');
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
    // Like want, but hands each of the file's bytes to take(chunk) as they
    // come, once each and in order (a file already in, whole at once), then
    // done(whether the whole file is in: the bytes were the list's). The
    // music decoder starts on the first pages of a piece this way.
    chunks: function (path, take, done) {
      var file = late[path];
      if (!file) return;
      if (file.state === 'in') {
        take(FS.readFile(path));
        if (done) done(true);
        return;
      }
      if (file.state === 'missing') {
        if (done) done(false);
        return;
      }
      file.streams.push({take: take, done: done});
      if (file.state === 'waiting') fetchLate(file);
      else file.sofar.forEach(function (chunk) { take(chunk); });
    },
    // The late files' paths whose state is 'missing'.
    missing: function () {
      return Object.keys(late).filter(function (path) { return late[path].state === 'missing'; });
    },
  };

  var loading = download();
  filling(true);
  loading.catch(function () {});  // said below, once the game waits for it

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('kovrin-package');
    loading.then(function (pkg) {
      pkg.late.forEach(function (entry) {
        late[entry.path] = {entry: entry, state: 'waiting', waiting: [], streams: []};
      });
      unpack(pkg, function () { removeRunDependency('kovrin-package'); });
    }).catch(function (error) {
      stop('the game\'s pictures and sounds did not load', error);
    });
  });

  // Once the page may offer to play (the runtime is up, "Tap to play"
  // shown), the early files, while the player reads it and the logo shows.
  Module['postRun'] = Module['postRun'] || [];
  Module['postRun'].push(function () {
    // The title's piece of music first, as the title plays it at once; the
    // effects once it is in (they are heard from the first game on).
    var early = Object.keys(late).filter(function (path) { return late[path].entry.early; });
    var music = early.filter(function (path) { return /^\/sound\/bgm\//.test(path); });
    var effects = early.filter(function (path) { return music.indexOf(path) < 0; });
    var left = music.length;
    var coming = effects.length;
    function rest() {
      if (!coming) filling(false);
      effects.forEach(function (path) {
        Module['kovrinLate'].want(path, function () { if (--coming === 0) filling(false); });
      });
    }
    if (!left) rest();
    music.forEach(function (path) {
      Module['kovrinLate'].want(path, function () { if (--left === 0) rest(); });
    });
  });
})();
