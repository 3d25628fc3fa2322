// messages.js - what the page says over the picture (`show(text, answer)`),
// with the button that answers it where there is one (to play, to play
// again, to try again), worded for the input in use; Enter, Space, Z and a
// pad's button answer it too. Also the offer to play without saves, and the
// live region that reads all the page says to screen readers
// (`announce()`). Owns the message shown, its answer and whether the game
// stopped (what failed stays said). Calls pageInput.touching() and
// padPressed(), pageNotices.place(); Module.kovrinPlayWithoutSaves().
'use strict';
var pageMessages = (function () {
  var overlay = document.getElementById('overlay');
  var message = document.getElementById('message');
  var hint = document.getElementById('hint');
  var noSave = document.getElementById('nosave');
  var live = document.getElementById('live');

  var stopped = false;    // the game stopped: that stays said
  /** @typedef {{label: () => string, run: () => void}} Answer */
  /** @type {{text: string, label: () => string, run: () => void} | null} */
  var offer = null;       // while a button answers the message
  /** @param {string} text */
  function announce(text) {
    live.textContent = text;
  }
  /** @param {string} text @param {Answer} [answer] */
  function show(text, answer) {
    if (stopped) return;
    offer = answer ? {text: text, label: answer.label, run: answer.run} : null;
    overlay.hidden = false;
    noSave.hidden = true;
    if (!offer) {
      overlay.classList.remove('offer');
      hint.hidden = true;
      message.className = '';
      message.textContent = text;
      announce(text);
    } else {
      render();
    }
    pageNotices.place();
  }
  // The message and its button, worded for the input in use.
  function render() {
    var touching = pageInput.touching();
    var label = offer.label();
    message.textContent = '';
    message.className = 'action' + (offer.text ? ' text' : '');
    if (offer.text) {
      var span = document.createElement('span');
      span.textContent = offer.text;
      message.appendChild(span);
    }
    var button = document.createElement('button');
    button.id = 'answer';
    button.textContent = label;
    message.appendChild(button);
    overlay.classList.add('offer');
    hint.hidden = touching;
    announce(offer.text + label + (touching ? '' : '. Or press Enter, Space or Z.'));
    button.focus({preventScroll: true});
  }
  function answer() {
    var o = offer;
    if (!o) return;
    offer = null;
    overlay.classList.remove('offer');
    hint.hidden = true;
    o.run();
  }
  overlay.addEventListener('click', function (event) {
    if (event.target !== noSave) answer();
  });
  // Enter, Space and the game's Z answer the message as a click does (the
  // emulation stops the keys' own effects on the page once the game has
  // run, so the button would not hear them); Enter and Space on another
  // button are that button's.
  window.addEventListener('keydown', function (event) {
    if (!offer || !event.isTrusted || event.repeat || event.altKey || event.ctrlKey || event.metaKey) return;
    var key = event.key;
    var focused = document.activeElement;
    if (key === 'z' || key === 'Z' ||
        (key === 'Enter' || key === ' ') && !(focused && focused.tagName === 'BUTTON' && focused.id !== 'answer')) {
      event.preventDefault();
      event.stopPropagation();
      answer();
    }
  }, true);
  // A pad's button too, where the browser shows the page a pad: pressed
  // once all were let go (one held since the game is not an answer).
  function watchPads() {
    var allUp = false;
    var watch = function () {
      if (!offer || !navigator.getGamepads) return;
      var down = pageInput.padPressed();
      if (down && allUp) {
        answer();
        return;
      }
      allUp = allUp || !down;
      requestAnimationFrame(watch);
    };
    watch();
  }

  // The browser is slow to give the records: the player may go on without.
  function offerWithoutSaves() {
    if (!stopped) {
      noSave.hidden = false;
      noSave.focus({preventScroll: true});
      announce(noSave.textContent + ': the browser is slow to give your records.');
    }
    pageNotices.place();
  }
  noSave.addEventListener('click', function (event) {
    event.stopPropagation();
    noSave.hidden = true;
    Module.kovrinPlayWithoutSaves();
  });

  return {
    show: show,
    announce: announce,
    watchPads: watchPads,
    offerWithoutSaves: offerWithoutSaves,
    // The message's own text, not read out (how far the loading is).
    update: function (/** @type {string} */ text) {
      message.className = '';
      message.textContent = text;
    },
    // Whether a button answers the message.
    offering: function () { return offer !== null; },
    // The answer worded anew, for another input.
    reword: function () { if (offer) render(); },
    // The focus back on the answer, where there is one.
    refocus: function () { if (offer) document.getElementById('answer').focus({preventScroll: true}); },
    hide: function () { overlay.hidden = true; },
    // From now on what is shown stays.
    stop: function () { stopped = true; },
    stopped: function () { return stopped; },
  };
})();
