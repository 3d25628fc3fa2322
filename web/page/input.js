// input.js - the page's input: touches, the mouse on the on-screen buttons
// and the pads, turned into the keys the game reads, and which input is in
// use (`touching()`). Owns the held keys, the fingers and the mouse's key.
// Calls pageLayout.fit() and pageMessages.reword() when the input in use
// changes; reads Module.kovrinFrames (the game's frame count).
'use strict';
var pageInput = (function () {
  var root = document.documentElement;
  var dpad = document.getElementById('dpad');
  var buttons = document.getElementById('buttons');

  // The game reads only its keyboard, so touches become the keys they stand
  // for. A key goes up no sooner than two frames after it went down, so a
  // tap quicker than a frame is still seen.
  /** @type {Object<string, [string, string, number]>} */
  var KEYS = {
    up: ['ArrowUp', 'ArrowUp', 38], down: ['ArrowDown', 'ArrowDown', 40],
    left: ['ArrowLeft', 'ArrowLeft', 37], right: ['ArrowRight', 'ArrowRight', 39],
    a: ['z', 'KeyZ', 90], b: ['x', 'KeyX', 88], quit: ['Escape', 'Escape', 27],
  };
  /** @type {Object<string, {count: number, since: number, letGo: boolean}>} */
  var held = {};
  var frames = function () { return Module.kovrinFrames || 0; };

  /** @param {string} type @param {string} name */
  function sendKey(type, name) {
    var key = KEYS[name];
    var event = new KeyboardEvent(type, {key: key[0], code: key[1], bubbles: true, cancelable: true});
    Object.defineProperty(event, 'keyCode', {value: key[2]});
    Object.defineProperty(event, 'which', {value: key[2]});
    document.dispatchEvent(event);
  }
  /** @param {string} name */
  function press(name) {
    var h = held[name];
    if (h) {
      h.count++;
      h.letGo = false;
      return;
    }
    held[name] = {count: 1, since: frames(), letGo: false};
    sendKey('keydown', name);
    showPressed(name, true);
  }
  /** @param {string} name */
  function letGo(name) {
    var h = held[name];
    if (!h || --h.count > 0) return;
    h.letGo = true;
    releaseDue();
  }
  function releaseDue() {
    for (var name in held) {
      var h = held[name];
      if (h.letGo && frames() >= h.since + 2) {
        delete held[name];
        sendKey('keyup', name);
        showPressed(name, false);
      }
    }
  }
  /** @param {string} name @param {boolean} down */
  function showPressed(name, down) {
    var b = document.querySelector('.touchpad [data-key="' + name + '"]');
    if (b) b.classList.toggle('down', down);
  }

  // Each finger holds one key at a time: the one under it (a thumb may
  // slide across the cross).
  /** @type {Object<number, string>} */
  var fingers = {};
  /** @param {Touch} touch */
  function keyAt(touch) {
    var el = /** @type {HTMLElement | null} */ (document.elementFromPoint(touch.clientX, touch.clientY));
    if (!el) return null;
    if (el.id === 'tap') return 'a';
    return el.dataset && KEYS[el.dataset.key] ? el.dataset.key : null;
  }
  /** @param {TouchEvent} event */
  function onTouch(event) {
    event.preventDefault();
    for (var i = 0; i < event.changedTouches.length; i++) {
      var touch = event.changedTouches[i];
      var before = fingers[touch.identifier] || null;
      var now = event.type === 'touchend' || event.type === 'touchcancel' ? null : keyAt(touch);
      if (event.type === 'touchmove' && before === 'a') now = 'a';  // a thumb on the picture stays A
      if (now === before) continue;
      if (before) letGo(before);
      if (now) press(now);
      if (now) fingers[touch.identifier] = now;
      else delete fingers[touch.identifier];
    }
  }
  [document.getElementById('tap'), dpad, buttons].forEach(function (el) {
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
      el.addEventListener(type, /** @type {EventListener} */ (onTouch), {passive: false});
    });
    el.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  });
  // A mouse on an on-screen button (a touch screen's laptop) presses its
  // key as long as the button is held.
  /** @type {string | null} */
  var mouseKey = null;
  [dpad, buttons].forEach(function (el) {
    el.addEventListener('pointerdown', function (event) {
      if (event.pointerType !== 'mouse' || event.button !== 0) return;
      var target = /** @type {HTMLElement} */ (event.target);
      var name = target.dataset && target.dataset.key;
      if (!KEYS[name]) return;
      event.preventDefault();
      if (mouseKey) letGo(mouseKey);
      mouseKey = name;
      press(name);
    });
  });
  function mouseUp() {
    if (!mouseKey) return;
    letGo(mouseKey);
    mouseKey = null;
  }
  window.addEventListener('pointerup', mouseUp);
  window.addEventListener('pointercancel', mouseUp);
  window.addEventListener('blur', mouseUp);

  // The input in use decides what the page shows: the on-screen controls
  // from a touch on, the keys' legend from a key or a mouse click elsewhere
  // on the page (a laptop may have both), and a gamepad's button hides the
  // on-screen controls too. A phone or tablet (a touch screen as its main
  // pointer) starts with the controls, any other with the legend: its look
  // at once (a class needs no layout; pageStart lays the page out with the
  // first frame).
  var touching = matchMedia('(pointer: coarse)').matches;
  root.classList.toggle('touching', touching);
  /** @param {boolean} on */
  function setTouching(on) {
    if (on === touching) return;
    touching = on;
    root.classList.toggle('touching', on);
    pageMessages.reword();
    pageLayout.fit();
  }
  document.addEventListener('touchstart', function () { setTouching(true); }, {capture: true, passive: true});
  document.addEventListener('keydown', function (event) { if (event.isTrusted) setTouching(false); }, true);
  // The mouse's click, not its press, brings the legend: the layout that
  // changes under a press would take the click from what was pressed (the
  // first click on "Tap to play" would not start the game).
  var mouseDown = false;
  document.addEventListener('pointerdown', function (event) {
    var target = /** @type {Element} */ (event.target);
    mouseDown = event.pointerType === 'mouse' && !target.closest('.touchpad');
  }, true);
  document.addEventListener('click', function () {
    if (mouseDown) setTouching(false);
    mouseDown = false;
  }, true);
  // Whether any button of a pad the browser shows is down.
  function padPressed() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; i++) {
      var pad = pads[i];
      if (!pad || !pad.connected) continue;
      for (var b = 0; b < pad.buttons.length; b++) if (pad.buttons[b].pressed) return true;
    }
    return false;
  }
  // After every frame of the game (library_kovrin.js).
  function onFrame() {
    releaseDue();
    if (touching && padPressed()) setTouching(false);
  }

  return {
    touching: function () { return touching; },
    padPressed: padPressed,
    onFrame: onFrame,
  };
})();
