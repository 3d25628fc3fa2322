// loading.js - the loading: the progress bar and how much is left
// (`progress()`, from emscripten's "Downloading data... (RECEIVED/TOTAL)"),
// and what pre.js reports of the records and the other tab (`news()`):
// the waits said over the picture, storage refused (and why) or failing,
// the game taken over by another tab, records left as they are and
// sounds that did not come said in a notice. Owns the wait said, the progress's text and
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
  var finished = false;
  /** @param {number} received @param {number} total */
  // (All in, the bar stays full until the page offers to play: the
  // program compiles and the pictures unpack meanwhile.)
  function progress(received, total) {
    if (pageMessages.stopped() || finished) return;
    progressBar.hidden = !(total > 0);
    loadingText = 'Loading…';
    if (!(total > 0)) return;
    var percent = Math.min(100, Math.floor(100 * received / total));
    var text = received >= total ? '100%' : percent + '%, ' + bytes(total - received) + ' left';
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
    'refused-frame': 'This browser keeps no storage for this game inside another site\'s page (it withholds ' +
                     'it from other sites\' frames): the game plays, but forgets your settings and records ' +
                     'when you leave. Played on its own page, the game keeps them.',
    'taken': 'Another tab of this browser has taken over the game, as this one had not answered for a while: ' +
             'the game plays on here, but nothing more of it is kept.',
    'stale': 'Another tab of this browser has opened your records since this one did: so as not to write ' +
             'older records over newer ones, nothing more of the game in this tab is kept.',
    'failing': 'Saving in this browser has stopped working (the storage may be full): ' +
               'the game plays on, but what you do now may not be kept.',
    'saving': '',
  };
  // The game's own files: a record left as it is in the place of one of
  // them means that file is not saved.
  /** @type {Object<string, string>} */
  var OWN = {
    '/save/config': 'so your settings and records last for this visit only',
    '/save/work.sav': '', '/save/item_wk.sav': '', '/replay/0/replay_data_j0.dat': '',
  };
  /** @param {string[]} names */
  function leftAsTheyAre(names) {
    var text = 'Some records in this browser\'s storage are of a kind this version of the game does not ' +
               'read, and are left as they are: ' + names.join(', ') + '. The game plays without them.';
    names.forEach(function (name) {
      if (!Object.prototype.hasOwnProperty.call(OWN, name)) return;
      text += ' While it is there, the game\'s ' + name + ' is not saved in its place' +
              (OWN[name] ? ', ' + OWN[name] : '') + '.';
    });
    return text;
  }
  /** @param {string} what @param {string[] | string} [detail] */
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
    } else if (what === 'refused' || what === 'failing' || what === 'taken' || what === 'stale') {
      // Said once; the refusal with its cause (another site's frame).
      if (!said[what]) pageNotices.say(what, NEWS[what === 'refused' && detail === 'frame' ? 'refused-frame' : what]);
      said[what] = true;
    } else if (what === 'damaged') {
      pageNotices.say(what, leftAsTheyAre(/** @type {string[]} */ (detail)));
    } else if (what === 'saving') {
      if (pageNotices.kind() === 'failing') pageNotices.say('failing', '');
    } else if (what === 'sounds-missing') {
      // (library_kovrin.js: a sound the network never brought is lost
      // alone.)
      var names = (Array.isArray(detail) ? detail : []).map(function (file) { return file.replace(/^.*\//, '').replace(/\.[^.]*$/, ''); });
      pageNotices.say(what, 'Some sounds did not come from the site and are not heard this time: ' +
          names.join(', ') + '. The rest of the sound plays; loading the page again may bring them.');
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
      finished = true;
      progressBar.hidden = true;
    },
    hideProgress: function () { progressBar.hidden = true; },
    // Whether the browser refused to keep the records here.
    refused: function () { return !!said.refused; },
  };
})();
