// layout.js - where everything stands: the picture at the largest whole
// number of device pixels per game pixel that fits the window together
// with what has to stay beside it (`fit()`, again on every resize), the
// on-screen controls or the keys' legend (beside, under, folded behind the
// Keys button) and the full-screen buttons. Owns the layout chosen, the
// picture's place (`picture()`) and the legend's being open. Calls
// pageInput.touching() and pageNotices.place().
'use strict';
var pageLayout = (function () {
  var root = document.documentElement;
  var stage = document.getElementById('stage');
  var controls = document.getElementById('controls');
  var legend = document.getElementById('legend');
  var bar = document.getElementById('bar');
  var keysButton = document.getElementById('keys');
  var dpad = document.getElementById('dpad');
  var buttons = document.getElementById('buttons');

  var CELL_MIN = 48;  // the smallest target, in CSS pixels
  var CELL_MAX = 72;
  var GAP = 8;        // around the on-screen controls
  var LEGEND_MIN = 260;  // the legend's width beside the picture, at least
  var LEGEND_MAX = 340;
  var SPACE = 20;     // between the picture and the legend
  var EDGE = 12;      // between the legend and the window's edge
  // The largest number of device pixels per game pixel with which the
  // picture fits w by h CSS pixels (0: none does).
  /** @param {number} w @param {number} h @param {number} ratio */
  function zoomFor(w, h, ratio) {
    return Math.max(0, Math.floor(Math.min(w * ratio / 320, h * ratio / 240)));
  }
  // Where the on-screen controls go: beside the picture (a column on each
  // side), under it (a half of the band each), whichever lets the picture
  // be larger (on a tie, beside when the screen is wide), with targets of
  // CELL_MIN or more; where neither has room for them even beside the
  // smallest picture, over the picture's edges, translucent, so that its
  // middle stays clear (fit() puts them in the corners).
  /** @param {number} vw @param {number} vh @param {number} ratio */
  function touchLayout(vw, vh, ratio) {
    var beside = null;
    var under = null;
    for (var z = zoomFor(vw, vh, ratio); z >= 1 && !(beside && under); z--) {
      var w = 320 * z / ratio;
      var h = 240 * z / ratio;
      var c = Math.min(CELL_MAX, Math.floor(((vw - w) / 2 - 2 * GAP) / 3), Math.floor((vh - 2 * GAP) / 3));
      if (!beside && c >= CELL_MIN) beside = {how: 'beside', zoom: z, cell: c};
      c = Math.min(CELL_MAX, Math.floor((vh - h - 3 * GAP) / 3), Math.floor((vw / 2 - 2 * GAP) / 3));
      if (!under && c >= CELL_MIN) under = {how: 'under', zoom: z, cell: c};
    }
    if (beside && under) {
      if (beside.zoom !== under.zoom) return beside.zoom > under.zoom ? beside : under;
      return vw > vh ? beside : under;
    }
    return beside || under || {how: 'over', zoom: zoomFor(vw, vh, ratio), cell: CELL_MIN};
  }
  /** @type {{how: string, zoom?: number, cell?: number}} */
  var layout = {how: ''};
  var picture = {x: 0, y: 0, w: 0, h: 0};
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var vw = root.clientWidth;
    var vh = window.innerHeight;
    var touching = pageInput.touching();
    // On a desktop nothing else has to be beside the picture: it is as
    // large as the window allows, and the legend takes what room is left.
    var zoom;
    if (touching) {
      layout = touchLayout(vw, vh, ratio);
      zoom = layout.zoom;
    } else {
      zoom = zoomFor(vw, vh, ratio);
    }
    // A window narrower than 320 CSS pixels at one device pixel to one
    // leaves no whole number: the picture is then as wide as the window.
    var w = zoom >= 1 ? 320 * zoom / ratio : Math.min(vw, vh * 4 / 3);
    var h = w * 3 / 4;
    // (Custom properties: the emulation's SDL_SetVideoMode clears the
    // canvas's own width and height.)
    root.style.setProperty('--w', w + 'px');
    root.style.setProperty('--h', h + 'px');
    // Positions on whole device pixels.
    /** @param {number} v */
    var snap = function (v) { return Math.round(v * ratio) / ratio; };
    if (touching) placeTouch(vw, vh, w, h, snap);
    else placeLegend(vw, vh, w, h, snap);
    root.dataset.layout = layout.how;
    pageNotices.place();
  }
  /** @param {number} x @param {number} y @param {number} w @param {number} h */
  function placeStage(x, y, w, h) {
    picture = {x: x, y: y, w: w, h: h};
    stage.style.left = x + 'px';
    stage.style.top = y + 'px';
  }
  /** @param {number} vw @param {number} vh @param {number} w @param {number} h @param {(v: number) => number} snap */
  function placeTouch(vw, vh, w, h, snap) {
    var left = snap((vw - w) / 2);
    var top = snap(layout.how === 'under' ? GAP : (vh - h) / 2);
    placeStage(left, top, w, h);
    var cell = layout.cell;
    var box = 3 * cell;
    if (layout.how === 'beside') {
      place(dpad, (left - box) / 2, (vh - box) / 2, box, box);
      place(buttons, left + w + (vw - left - w - box) / 2, (vh - box) / 2, box, box);
    } else if (layout.how === 'under') {
      var bandTop = top + h + GAP;
      var bandY = bandTop + (vh - bandTop - box) / 2;
      place(dpad, (vw / 2 - box) / 2, bandY, box, box);
      place(buttons, vw / 2 + (vw / 2 - box) / 2, bandY, box, box);
    } else {
      // The cross in the lower left corner, the buttons in a row along the
      // top right (a tap on the picture is A as well).
      var row = 4 * cell + 3 * GAP;
      place(dpad, GAP, vh - box - GAP, box, box);
      place(buttons, vw - row - GAP, GAP, row, cell);
      cross(cell);
      keysInRow(cell);
      return;
    }
    cross(cell);
    keysOnPad(cell);
  }
  // The legend beside the picture (wide windows), under it (tall ones), or,
  // where neither leaves it room, folded behind the Keys button: the button
  // and the full-screen one under the picture, beside it, or over its lower
  // right corner in a window the picture fills.
  var legendOpen = false;
  /** @param {number} vw @param {number} vh @param {number} w @param {number} h @param {(v: number) => number} snap */
  function placeLegend(vw, vh, w, h, snap) {
    controls.classList.remove('column', 'over');
    legend.style.left = legend.style.top = legend.style.maxHeight = legend.style.width = '';
    legend.hidden = false;
    keysButton.hidden = true;
    root.dataset.layout = 'legend-beside';  // measured as it would stand
    var room = vw - w - SPACE - 2 * EDGE;
    if (room >= LEGEND_MIN) {
      var lw = Math.min(LEGEND_MAX, room);
      controls.style.width = lw + 'px';
      var lh = controls.offsetHeight;
      if (lh <= vh - 2 * EDGE) {
        layout = {how: 'legend-beside'};
        var left = snap(Math.max(0, (vw - w - SPACE - lw) / 2));
        placeStage(left, snap((vh - h) / 2), w, h);
        place(controls, left + w + SPACE, Math.max(EDGE, (vh - lh) / 2), lw, null);
        return;
      }
    }
    var uw = Math.min(vw - 2 * EDGE, 640);
    controls.style.width = uw + 'px';
    var uh = controls.offsetHeight;
    if (uw >= LEGEND_MIN && vh - h - SPACE - EDGE >= uh) {
      layout = {how: 'legend-under'};
      var top = snap(Math.max(0, (vh - h - SPACE - uh) / 2));
      placeStage(snap((vw - w) / 2), top, w, h);
      place(controls, (vw - uw) / 2, top + h + SPACE, uw, null);
      return;
    }
    layout = {how: 'legend-folded'};
    root.dataset.layout = layout.how;  // the bar's own look, to measure it
    keysButton.hidden = false;
    legend.hidden = !legendOpen;
    controls.style.width = '';
    var bw = bar.offsetWidth;
    var bh = bar.offsetHeight;
    var x;
    var y;
    if (vh - h >= bh + 2 * GAP) {
      var top2 = snap((vh - h - bh - GAP) / 2);
      placeStage(snap((vw - w) / 2), top2, w, h);
      x = (vw - bw) / 2;
      y = top2 + h + GAP;
    } else {
      controls.classList.add('column');
      bw = bar.offsetWidth;
      bh = bar.offsetHeight;
      if (vw - w >= bw + 2 * GAP) {
        var left2 = snap((vw - w - bw - GAP) / 2);
        placeStage(left2, snap((vh - h) / 2), w, h);
        x = left2 + w + GAP;
        y = (vh - bh) / 2;
      } else {
        controls.classList.remove('column');
        controls.classList.add('over');
        bw = bar.offsetWidth;
        bh = bar.offsetHeight;
        placeStage(snap((vw - w) / 2), snap((vh - h) / 2), w, h);
        x = Math.min(vw, picture.x + w) - bw - GAP;
        y = Math.min(vh, picture.y + h) - bh - GAP - 14;  // above the footer
      }
    }
    place(controls, x, y, null, null);
    // Opened, the legend lies over the middle of the window.
    var pw = Math.min(420, vw - 2 * GAP);
    legend.style.width = pw + 'px';
    legend.style.maxHeight = Math.max(CELL_MIN, vh - 2 * GAP) + 'px';
    legend.style.left = (vw - pw) / 2 + 'px';
    legend.style.top = Math.max(GAP, (vh - legend.offsetHeight) / 2) + 'px';
  }
  /** @param {HTMLElement} el @param {number} x @param {number} y @param {number | null} w @param {number | null} [h] */
  function place(el, x, y, w, h) {
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(y) + 'px';
    el.style.width = w === null ? '' : w + 'px';
    el.style.height = h === null || h === undefined ? '' : h + 'px';
  }
  /** @param {Element} button @param {number} x @param {number} y @param {number} w @param {number} h */
  function put(button, x, y, w, h) {
    var style = /** @type {HTMLElement} */ (button).style;
    style.left = x + 'px';
    style.top = y + 'px';
    style.width = w + 'px';
    style.height = h + 'px';
  }
  /** @param {number} c */
  function cross(c) {
    put(dpad.children[0], c, 0, c, c);
    put(dpad.children[1], 0, c, c, c);
    put(dpad.children[2], 2 * c, c, c, c);
    put(dpad.children[3], c, 2 * c, c, c);
  }
  // A at the right, B lower left of it (where a thumb rests), the quit and
  // full-screen buttons smaller in the top corners.
  /** @param {number} c */
  function keysOnPad(c) {
    var big = Math.round(c * 1.25);
    var small = CELL_MIN;
    put(buttons.children[0], 3 * c - big, c, big, big);
    put(buttons.children[1], 0, 3 * c - big, big, big);
    put(buttons.children[2], 0, 0, small, small);
    put(buttons.children[3], 3 * c - small, 0, small, small);
  }
  // Quit, full screen, B, A from left to right.
  /** @param {number} c */
  function keysInRow(c) {
    [2, 3, 1, 0].forEach(function (child, i) { put(buttons.children[child], i * (c + GAP), 0, c, c); });
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  /** @param {boolean} open */
  function showLegend(open) {
    legendOpen = open;
    keysButton.setAttribute('aria-expanded', String(open));
    keysButton.textContent = open ? 'Hide keys' : 'Keys';
    fit();
  }
  keysButton.addEventListener('click', function () { showLegend(!legendOpen); });

  // Full screen where the browser allows it.
  var fullButtons = [document.getElementById('fullscreen'), document.getElementById('fullscreen-touch')];
  if (document.fullscreenEnabled) {
    fullButtons.forEach(function (b) {
      b.hidden = false;
      b.addEventListener('click', function () {
        if (document.fullscreenElement) {
          document.exitFullscreen();
        } else {
          root.requestFullscreen({navigationUI: 'hide'}).then(function () {
            // (Not every browser's orientation has lock, nor its types.)
            var orientation = /** @type {any} */ (screen.orientation);
            if (orientation && orientation.lock) orientation.lock('landscape').catch(function () {});
          }, function () {});
        }
      });
    });
  }

  return {
    fit: fit,
    // Where the picture stands, in CSS pixels.
    picture: function () { return picture; },
    GAP: GAP,
    CELL_MIN: CELL_MIN,
  };
})();
