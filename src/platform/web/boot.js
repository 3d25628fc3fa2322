// boot.js - fetches the program's script (kovrin.js, with package.js in it)
// and runs it. cmake/web-names.cmake puts this in index.html in place of
// <script src="kovrin.js">, with package.js' retries where "@RETRY@" is: a
// script tag cannot ask again, check what came or take it compressed.
// Where the browser can expand gzip itself (DecompressionStream), the
// script comes gzipped (the list's "packed" copy: a quarter of its size),
// whatever the host does with it; else as it is. Its bytes are checked
// against the page's list, counted on the page's bar, and handed to
// package.js (Module.kovrinBoot) to keep in the build's cache.
(function () {
  // @RETRY@

  var list = JSON.parse(document.getElementById('kovrin-files').textContent);
  var canExpand = typeof DecompressionStream === 'function' && typeof Blob === 'function';
  var file = list['kovrin.js'];
  var expand = canExpand && !!file.packed;
  var form = expand ? file.packed : file;
  // The bar counts what comes before play: this script, the program and
  // the pictures, each in the form that is fetched (package.js goes on).
  var total = 0;
  ['kovrin.js', 'kovrin.wasm', 'kovrin.data'].forEach(function (name) {
    var f = list[name];
    if (f) total += (canExpand && f.packed ? f.packed : f).size;
  });
  function told(received) {
    if (Module['setStatus']) Module['setStatus']('Downloading data... (' + received + '/' + total + ')');
  }
  told(0);

  function hex(digest) {
    return Array.from(new Uint8Array(digest), function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
  }
  fetchAgain(form.name, {credentials: 'same-origin'}, function (response) {
    var reader = response.body.getReader();
    var chunks = [];
    var length = 0;
    function next() {
      return reader.read().then(function (step) {
        if (step.done) return;
        chunks.push(step.value);
        length += step.value.length;
        told(Math.min(length, form.size));
        return next();
      });
    }
    return next().then(function () {
      var bytes = new Uint8Array(length);
      var at = 0;
      chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
      if (length !== form.size) throw new Error(form.name + ' is not the size its list says');
      if (typeof crypto === 'undefined' || !crypto.subtle) return bytes;
      return crypto.subtle.digest('SHA-256', bytes).then(function (digest) {
        if (hex(digest) !== form.sha256) throw new Error(form.name + ' is not the file its list names');
        return bytes;
      });
    });
  }).then(function (bytes) {
    Module['kovrinBoot'] = {name: form.name, bytes: bytes, type: expand ? 'application/octet-stream' : 'text/javascript'};
    if (!expand) return new TextDecoder().decode(bytes);
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).text();
  }).then(function (text) {
    var script = document.createElement('script');
    script.text = text;
    document.body.appendChild(script);
  }).catch(function (error) {
    if (Module['onAbort']) Module['onAbort']('the game\'s program did not load (' + (error && error.message || error) + ')');
  });
})();
