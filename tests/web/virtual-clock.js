// virtual-clock.js - put into the page before its own scripts: the page's
// time (Date, performance.now) stands still and its timers wait until the
// test moves the clock with __clock.advance(ms), which fires every timer
// that falls due, in order, each at its own time. The game waits out each
// frame with a timer, so advancing by 16 ms runs exactly one frame.
// (Playwright's own clock fires late once real time has passed meanwhile.)
// __clock.stepWall(ms) sets the computer's time back or forward by ms, as a
// user or a time service does: Date moves, performance.now and the timers
// do not.
(() => {
  const RealDate = Date;
  const realSetTimeout = window.setTimeout.bind(window);
  const start = 1000000;
  let now = start;
  let wall = 0;  // Date's step from the steady clock
  let nextId = 1;
  let order = 0;
  const timers = [];
  const STILL = 100000;

  class VirtualDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(now + wall);
      else super(.../** @type {[any]} */ (args));
    }
    static now() { return now + wall; }
  }
  window.Date = /** @type {any} */ (VirtualDate);
  performance.now = () => now - start;

  /** @type {any} */ (window).setTimeout = (fn, ms = 0, ...args) => {
    const id = nextId++;
    timers.push({id, at: now + Math.max(0, Number(ms) || 0), order: order++, fn, args});
    return id;
  };
  window.clearTimeout = (id) => {
    const i = timers.findIndex((t) => t.id === id);
    if (i >= 0) timers.splice(i, 1);
  };

  window.__clock = {
    stepWall(ms) { wall += ms; },
    // A page that sets a timer for now again and again would hold the
    // clock for ever: past STILL timers at one moment, it throws instead.
    advance(ms) {
      const end = now + ms;
      let still = 0;
      for (;;) {
        timers.sort((a, b) => a.at - b.at || a.order - b.order);
        if (timers.length === 0 || timers[0].at > end) break;
        const t = timers.shift();
        still = t.at === now ? still + 1 : 0;
        if (still > STILL) {
          timers.unshift(t);
          throw new Error(`the page set ${STILL} timers in a row for ${now - start} ms of its clock, ` +
                          'which never moved on');
        }
        now = t.at;
        try {
          if (typeof t.fn === 'function') t.fn(...t.args);
        } catch (e) {
          realSetTimeout(() => { throw e; });  // reported as the page's error
        }
      }
      now = end;
    },
  };
})();
