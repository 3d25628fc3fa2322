// loading.js - the loading: the progress bar and how much is left
// (`progress()`, from emscripten's "Downloading data... (RECEIVED/TOTAL)"),
// and what pre.js reports of the records and the other tab (`news()`):
// the waits said over the picture, storage refused or failing and records
// left out said in a notice. Owns the wait said, the progress's text and
// which news were said. Calls pageMessages (show, update, offerWithoutSaves)
// and pageNotices (say, kind).
'use strict';
var pageLoading = (function () {
  var progressBar = document.getElementById('progress');

  /** @type {string | null} */
  var waitingFor = null;  // 'other-tab' or 'reading' while the page says so
  /** @param {number} n */
  function bytes(n) {
    return n >= 1e6 ? (n / 1e6).toFixed(1) + ' MB' : Math.max(1, Math.ceil(n / 1e3)) + ' kB';
  }
  var loadingText = 'Loading…';
  /** @param {number} received @param {number} total */
  function progress(received, total) {
    if (pageMessages.stopped()) return;
    var loading = received < total;
    progressBar.hidden = !loading;
    loadingText = 'Loading…';
    if (!loading) return;
    var percent = Math.floor(100 * received / total);
    var text = percent + '%, ' + bytes(total - received) + ' left';
    loadingText = 'Loading… ' + text;
    progressBar.setAttribute('aria-valuenow', String(percent));
    progressBar.setAttribute('aria-valuetext', text);
    /** @type {HTMLElement} */ (progressBar.firstElementChild).style.width = percent + '%';
    if (!waitingFor && !pageMessages.offering()) pageMessages.update(loadingText);
  }

  // Storage and the other tab, as pre.js reports them.
  /** @type {Object<string, boolean>} */
  var said = {};
  /** @type {Object<string, string>} */
  var NEWS = {
    'other-tab': 'The game is open in another tab or window of this browser. ' +
                 'It starts here once that one has ended or closed.',
    'reading': 'Reading your records…',
    'refused': 'This browser does not keep your records here (a private window, or storage turned off): ' +
               'the game plays, but forgets your settings and records when you leave.',
    'failing': 'Saving in this browser has stopped working (the storage may be full): ' +
               'the game plays on, but what you do now may not be kept.',
    'saving': '',
  };
  /** @param {string} what @param {string[]} [detail] */
  function news(what, detail) {
    if (what === 'other-tab' || what === 'reading') {
      waitingFor = what;
      pageMessages.show(NEWS[what]);
    } else if (what === 'read') {
      waitingFor = null;
      pageMessages.show(loadingText);
    } else if (what === 'slow') {
      // The browser has not answered for a while: the player may go on
      // without saves.
      pageMessages.offerWithoutSaves();
    } else if (what === 'refused' || what === 'failing') {
      if (!said[what]) pageNotices.say(what, NEWS[what]);  // said once
      said[what] = true;
    } else if (what === 'damaged') {
      pageNotices.say(what, 'Some of your records could not be read and were left out: ' + detail.join(', ') +
          '. The rest are in; the game\'s next save of each file replaces it.');
    } else if (what === 'saving') {
      if (pageNotices.kind() === 'failing') pageNotices.say('failing', '');
    }
  }

  return {
    progress: progress,
    news: news,
    // Whether the page says it waits (for the other tab, for the records).
    waiting: function () { return waitingFor !== null; },
    // All is in: no wait, no bar.
    done: function () {
      waitingFor = null;
      progressBar.hidden = true;
    },
    hideProgress: function () { progressBar.hidden = true; },
    // Whether the browser refused to keep the records here.
    refused: function () { return !!said.refused; },
  };
})();
