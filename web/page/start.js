// start.js - the game's start and the offline set-up: emscripten's
// `Module` (the page's side of kovrin.js, pre.js and library_kovrin.js),
// the offer to play once all is in (browsers play sound only after a
// click, a tap or a key), the game's end and stop, and the service worker's
// registration and its first install (or, on an address that is not
// secure, the word that offline play is not available there). Owns whether
// the worker was registered. Calls every other module; runs last.
'use strict';
var pageStart = (function () {
  function start() {
    pageMessages.hide();
    window.focus();  // in a portal's frame: the keys come here from now on
    var focused = /** @type {HTMLElement | null} */ (document.activeElement);
    if (focused && focused.blur) focused.blur();
    pageNotices.place();
    pageMessages.announce('The game has started.');
    Module.callMain([]);
  }
  var toPlay = function () { return pageInput.touching() ? 'Tap to play' : 'Click to play'; };

  // Kept for offline play: the worker keeps a build whole, and a new
  // build's worker takes over only once no page of the one before is open,
  // so a page runs the files of one build for its whole visit. It is
  // registered once the page's own files have loaded, and keeps those the
  // browser still holds from that load (sw.js.in).
  var keeping = false;
  // The waits before asking again for a worker the host did not send (a
  // 503, the network gone a moment): about a minute in all, as the loader
  // asks again for its files.
  var REGISTER_MS = [500, 1000, 2000, 4000, 8000, 16000, 30000];
  // A first install that fails (the storage full part-way, say) keeps
  // nothing of the build; the copies this page puts in the build's cache
  // for it go too (package.js). Where a build is kept already, its cache
  // may be this page's build's, and stays.
  /** @param {ServiceWorkerRegistration} registration */
  function watchInstall(registration) {
    var worker = registration.installing;
    if (!worker) return;
    var installed = false;
    worker.addEventListener('statechange', function () {
      if (worker.state === 'installed') installed = true;
      // (Once installed, it is set aside only for a newer build's.)
      if (worker.state === 'redundant' && !installed && !registration.active && Module.kovrinKeepNothing) {
        Module.kovrinKeepNothing();
      }
    });
  }
  function keepForOffline() {
    // A browser that keeps no records here (a private window, another
    // site's frame with its storage blocked) keeps no files either.
    if (keeping || pageLoading.refused() || !('serviceWorker' in navigator)) return;
    keeping = true;
    var tries = 0;
    function register() {
      // Refused in some frames of other sites, or never sent: the page
      // plays on unkept.
      navigator.serviceWorker.register('sw.js').then(watchInstall, function () {
        if (tries < REGISTER_MS.length) setTimeout(register, REGISTER_MS[tries++]);
      });
    }
    register();
  }

  // An address that is not secure (plain http on a LAN) allows no worker:
  // the page plays and keeps the records, but not itself for offline play.
  // Said before the records are read, so that what they bring is said last.
  if (!window.isSecureContext) {
    document.getElementById('offline-note').hidden = false;
    pageNotices.say('insecure', 'This address is plain http, not a secure one: offline play is not available ' +
                    'here. The game plays and keeps your records; from an https:// address it also plays offline.');
  }

  // The picture's size with the first frame: a layout asked for here would
  // hold up the page's loading in one long task with this script.
  requestAnimationFrame(pageLayout.fit);

  return {
    start: start,
    toPlay: toPlay,
    keepForOffline: keepForOffline,
  };
})();

// What kovrin.js reads of the page, and what it tells the page.
/** @type {KovrinModule} */
var Module = {
  canvas: document.getElementById('screen'),
  // The game reads its own pictures and sounds; the page need not decode
  // them while they load.
  noImageDecoding: true,
  noAudioDecoding: true,
  /** @param {string} text */
  setStatus: function (text) {
    var m = /^Downloading data\.\.\. \((\d+)\/(\d+)\)$/.exec(text);
    if (m) pageLoading.progress(Number(m[1]), Number(m[2]));
    else if (text && !pageLoading.waiting()) pageMessages.show(text.replace(/\.\.\./, '…'));
  },
  kovrinNews: pageLoading.news,
  kovrinOnFrame: pageInput.onFrame,
  onRuntimeInitialized: function () {
    pageLoading.done();
    pageStart.keepForOffline();  // the page's files are all in
    // Browsers play sound only after a click, a tap or a key on the page:
    // the game starts on one.
    pageMessages.show('', {label: pageStart.toPlay, run: pageStart.start});
    pageMessages.watchPads();
  },
  onExit: function () {
    pageMessages.show('Saving…');
    Module.kovrinSaved().then(function () {
      Module.kovrinLeave();
      pageMessages.show('The game has ended. ', {
        label: function () { return (pageInput.touching() ? 'Tap' : 'Click') + ' to play again'; },
        run: function () { location.reload(); },
      });
      pageMessages.watchPads();
    });
  },
  // What failed stays said, in plain words, whatever comes after; a new
  // load may do better. The runtime's own text goes to the console.
  /** @param {string} what */
  onAbort: function (what) {
    if (typeof console !== 'undefined') console.error('kovrin: the game stopped: ' + what);
    var said = /did not load/.test(String(what))
      ? 'its files did not come whole from the site, though it was asked again for a minute' +
        ' (the connection, or the site, may be down)'
      : 'something went wrong in this browser';
    pageMessages.show('The game stopped: ' + said + '. ', {
      label: function () { return 'Try again'; },
      run: function () { location.reload(); },
    });
    pageMessages.stop();
    pageLoading.hideProgress();
  },
};
