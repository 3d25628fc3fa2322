// boot.js - fetches what the page needs before play: the program's script
// (kovrin.js, with package.js in it), which it runs, and beside it the
// program (kovrin.wasm) and the pictures (kovrin.data), which it hands to
// package.js (Module.kovrinEarly). cmake/web-names.cmake puts this in
// index.html in place of <script src="kovrin.js">, with package.js' part
// between "<retry>" and "</retry>" where "@RETRY@" is: a script tag
// cannot ask again, check what came or take it compressed.
//
// Where the browser can expand gzip itself (DecompressionStream), each
// comes as the list's packed copy, whatever the host does with it; else
// as it is. Each is checked against the page's list, and every byte is
// counted on the page's bar as it comes, from the first paint on: the page
// itself (as the wire brought it, where the browser says), then these
// three, so that the bar moves with the wire and is full when the page
// offers to play.
(function () {
  // @RETRY@

  var list = JSON.parse(document.getElementById('kovrin-files').textContent);
  var canExpand = typeof DecompressionStream === 'function' && typeof Blob === 'function' &&
                  typeof Response === 'function';
  var form = function (name) { return canExpand && list[name].packed ? list[name].packed : list[name]; };

  // The page's own bytes, once the browser says (its answer may still be
  // coming as this runs: counted then, in the received and the total
  // alike, so the bar still never goes back).
  function own() {
    try {
      return /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]).encodedBodySize || 0;
    } catch (e) {
      return 0;  // not said: the bar counts the rest
    }
  }
  var names = ['kovrin.js', 'kovrin.wasm', 'kovrin.data'].filter(function (name) { return list[name]; });
  var got = {};
  var files = 0;
  names.forEach(function (name) {
    got[name] = 0;
    files += form(name).size;
  });
  // How far the download has got: the most any try of each file has
  // brought, so the bar never goes back.
  function told() {
    var page = own();
    var received = page;
    names.forEach(function (name) { received += got[name]; });
    if (Module['setStatus']) Module['setStatus']('Downloading data... (' + received + '/' + (page + files) + ')');
  }
  told();
  Module['kovrinEarly'] = {};
  names.forEach(function (name) {
    var file = form(name);
    var fetched = gather(file, function (n) {
      got[name] = Math.max(got[name], Math.min(n, file.size));
      told();
    });
    // (The program's script is run here: it is no one else's to wait for.)
    if (name !== 'kovrin.js') fetched.catch(function () {});
    Module['kovrinEarly'][name] = fetched;
  });

  Module['kovrinEarly']['kovrin.js'].then(function (bytes) {
    var script = Module['kovrinEarly']['kovrin.js'];
    script.bytes = bytes;
    if (form('kovrin.js') === list['kovrin.js']) return new TextDecoder().decode(bytes);
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).text();
  }).then(function (text) {
    var script = document.createElement('script');
    script.text = text;
    document.body.appendChild(script);
  }).catch(function (error) {
    if (Module['onAbort']) Module['onAbort']('the game\'s program did not load (' + (error && error.message || error) + ')');
  });
})();
