// notices.js - the notices: one at a time, the latest (`say(kind, text)`),
// placed where it covers neither the picture's score and time nor a
// control nor the message (`place()`); a kind the player closed stays
// closed for the visit (also over "play again", which loads the page anew),
// a new kind shows. Owns the notice shown and the kinds closed. Calls
// pageLayout.picture(), pageInput.touching() and pageMessages (to read a
// notice out, to give the focus back to the message's button); measures
// the legend and the message where they show.
'use strict';
var pageNotices = (function () {
  var root = document.documentElement;
  var notices = document.getElementById('notices');
  var notice = document.getElementById('notice');
  var GAP = pageLayout.GAP;
  var HUD = 56 / 240; // the score and time at the top of the picture, as a part of its height

  var CLOSED = 'kovrin:' + new URL('.', location.href).pathname + ':closed';
  /** @type {Object<string, boolean>} */
  var closedKinds = {};
  try { closedKinds = JSON.parse(sessionStorage.getItem(CLOSED) || '{}') || {}; } catch (e) { closedKinds = {}; }
  var noticeKind = '';
  /** @param {string} kind @param {string} text */
  function say(kind, text) {
    if (text && closedKinds[kind]) return;
    noticeKind = text ? kind : '';
    notice.textContent = text;
    notice.hidden = notices.hidden = !text;
    if (text) pageMessages.announce(text);
    place();
  }
  document.getElementById('notice-close').addEventListener('click', function (event) {
    event.stopPropagation();
    closedKinds[noticeKind] = true;
    try { sessionStorage.setItem(CLOSED, JSON.stringify(closedKinds)); } catch (e) { /* kept for this page only */ }
    say(noticeKind, '');
    pageMessages.refocus();
  });
  // What a notice must leave clear: the picture's score and time, every
  // control shown, the message over the picture.
  function obstacles() {
    var picture = pageLayout.picture();
    var list = [{x: picture.x, y: picture.y, w: picture.w, h: Math.ceil(picture.h * HUD)}];
    /** @param {HTMLElement} el */
    var add = function (el) {
      if (!el || el.hidden || !el.getClientRects().length) return;
      var b = el.getBoundingClientRect();
      if (b.width && b.height) list.push({x: b.left, y: b.top, w: b.width, h: b.height});
    };
    if (pageInput.touching()) {
      [].forEach.call(document.querySelectorAll('.touchpad button'), add);
    } else {
      add(document.getElementById('controls'));
      var legend = document.getElementById('legend');
      if (!legend.hidden) add(legend);
    }
    if (!document.getElementById('overlay').hidden) {
      add(document.getElementById('message'));
      add(document.getElementById('nosave'));
      add(document.getElementById('progress'));
    }
    return list;
  }
  /** @typedef {{x: number, y: number, w: number, h: number}} Box */
  /** @param {Box} r @param {Box[]} list */
  function clear(r, list) {
    for (var i = 0; i < list.length; i++) {
      var o = list[i];
      if (r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h) return false;
    }
    return true;
  }
  // The first place, from the top, that is clear: off the picture if there
  // is one, else over the picture below its score and time.
  function place() {
    if (notices.hidden) return;
    var vw = root.clientWidth;
    var vh = window.innerHeight;
    var picture = pageLayout.picture();
    var list = obstacles();
    var widths = [560, 440, 360, 300, 240, 200].filter(function (w) { return w <= vw - 2 * GAP; });
    if (!widths.length) widths = [vw - 2 * GAP];
    var passes = [list.concat([picture]), list];
    // Where no place has room for the whole text, it scrolls in a lower box.
    var heights = ['', '120px', '84px', '56px'];
    notice.removeAttribute('tabindex');
    for (var p = 0; p < passes.length * heights.length; p++) {
      notices.style.maxHeight = heights[Math.floor(p / passes.length)];
      for (var i = 0; i < widths.length; i++) {
        var w = widths[i];
        notices.style.width = w + 'px';
        var h = notices.offsetHeight;
        var xs = [(vw - w) / 2, GAP, vw - w - GAP, picture.x, picture.x + picture.w - w,
                  picture.x + picture.w + GAP, picture.x - w - GAP];
        for (var y = GAP; y + h <= vh - GAP; y += 4) {
          for (var k = 0; k < xs.length; k++) {
            var r = {x: Math.round(xs[k]), y: y, w: w, h: h};
            if (r.x >= 0 && r.x + w <= vw && clear(r, passes[p % passes.length])) {
              notices.style.left = r.x + 'px';
              notices.style.top = r.y + 'px';
              // A text that scrolls can be scrolled by keyboard too.
              if (notice.scrollHeight > notice.clientHeight) notice.tabIndex = 0;
              return;
            }
          }
        }
      }
    }
    // No room clear of all (a window smaller than any phone): along the
    // bottom, where it can be closed.
    notices.style.width = (vw - 2 * GAP) + 'px';
    notices.style.maxHeight = '';
    notices.style.left = GAP + 'px';
    notices.style.top = Math.max(0, vh - notices.offsetHeight - GAP) + 'px';
  }

  return {
    say: say,
    place: place,
    // The kind of the notice shown ('' for none).
    kind: function () { return noticeKind; },
  };
})();
