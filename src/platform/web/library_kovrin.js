// library_kovrin.js - the browser side of the platform layer, linked into
// kovrin.js (emscripten --js-library): the calls sys_web.cpp makes to the
// page, and the mixer calls of emscripten's SDL_mixer emulation that cannot
// take what the sound module (audio/util_snd.cpp) asks of them. The sound
// module itself stays the same as on the desktop.

mergeInto(LibraryManager.library, {
  // How many frames the game has finished (one poll per frame); the page
  // and its tests watch it, and the page hears of each (its touch keys).
  kovrin_web_frame__deps: ['$kovrinScreen'],
  kovrin_web_frame: function (polls) {
    Module['kovrinFrames'] = polls;
    kovrinScreen.watch();
    if (Module['kovrinOnFrame']) Module['kovrinOnFrame']();
  },

  // The game hands the canvas a frame only when it differs from the last
  // (platform/soft), so whatever empties the canvas meanwhile (its size
  // set again, a lost and restored context) would leave it empty: put the
  // last frame back at once.
  $kovrinScreen__deps: ['$SDL'],
  $kovrinScreen: {
    canvas: null,
    watch: function () {
      var canvas = Module['canvas'];
      if (!canvas || canvas === kovrinScreen.canvas) return;
      kovrinScreen.canvas = canvas;
      if (typeof MutationObserver !== 'undefined') {
        new MutationObserver(kovrinScreen.restore).observe(canvas, {attributes: true, attributeFilter: ['width', 'height']});
      }
      canvas.addEventListener('contextrestored', kovrinScreen.restore);
    },
    restore: function () {
      var screen = SDL.screen && SDL.surfaces[SDL.screen];
      if (screen && screen.image && screen.ctx) screen.ctx.putImageData(screen.image, 0, 0);
    },
  },

  // The game's clock: whole milliseconds of the browser's steady clock
  // (performance.now), which no change of the computer's time moves. The
  // emulation's SDL_GetTicks follows the wall clock (Date.now): set back,
  // it would hold the frame's wait for as long as the step, set forward, it
  // would skip waits.
  $kovrinClock: {
    start: -1,
    now: function () { return Math.floor(performance.now()); },
  },
  SDL_GetTicks__deps: ['$kovrinClock'],
  SDL_GetTicks__sig: 'i',
  SDL_GetTicks: function () {
    if (kovrinClock.start < 0) kovrinClock.start = kovrinClock.now();
    return (kovrinClock.now() - kovrinClock.start) | 0;
  },

  // The wait at the end of a frame (SysDelay): over once the game's clock
  // (SDL_GetTicks, $kovrinClock) has moved on by ms, and
  // as soon after that as the browser allows, without holding the page
  // busy meanwhile. A browser timer fires late, by more when the machine
  // is slower or busier, and every millisecond late would make the frame
  // longer: the frame rule measures each wait from the end of the one
  // before, so the game would run slower than on the desktop. Three things
  // keep the pace:
  // - the cadence: a wait is asked to end a frame's length after the game
  //   went on from the last one, which is that wait's end plus however late
  //   the game went on (the timer's lateness, the page's own work). The
  //   frame's length is the shortest such span seen (the game went on at
  //   once); a span longer by up to half a frame is made up by ending this
  //   wait that much earlier, so the waits end where waits that ended when
  //   asked would have, never before. A longer span (a frame that took
  //   longer than its length, a page in the background) is not made up;
  // - the timer is aimed early by the least lateness seen over the last
  //   few timers (what it is always late by); should it then fire before
  //   the end, a second timer waits out what is left;
  // - a timer shorter than 4 ms is set from a task of its own: browsers
  //   stretch short timers to 4 ms when they are set by a timer's callback
  //   several deep, as every frame's are.
  // safeSetTimeout keeps the runtime alive meanwhile and runs the callback
  // as emscripten runs the game's code (an exit() inside it ends the game).
  $kovrinWait__deps: ['$kovrinClock', '$safeSetTimeout', '$runtimeKeepalivePush', '$runtimeKeepalivePop'],
  $kovrinWait: {
    maxOwed: 8,
    lastEnd: -1,    // where the last wait was to end (kovrinClock)
    frame: -1,      // the shortest span from there to the next wait's end asked
    lead: 0,
    late: [0, 0, 0, 0, 0, 0, 0, 0],
    next: 0,
    channel: null,
    queued: [],
    // fn after ms milliseconds, noting how late it came.
    after: function (ms, fn) {
      var due = kovrinClock.now() + ms;
      var fire = function () {
        kovrinWait.note(kovrinClock.now() - due);
        fn();
      };
      if (ms >= 4 || typeof MessageChannel === 'undefined') {
        safeSetTimeout(fire, ms);
        return;
      }
      if (!kovrinWait.channel) {
        kovrinWait.channel = new MessageChannel();
        kovrinWait.channel.port1.onmessage = function () {
          runtimeKeepalivePop();
          var set = kovrinWait.queued.shift();
          if (set) set();
        };
      }
      kovrinWait.queued.push(function () {
        safeSetTimeout(fire, Math.max(0, due - kovrinClock.now()));
      });
      runtimeKeepalivePush();
      kovrinWait.channel.port2.postMessage(0);
    },
    note: function (late) {
      kovrinWait.late[kovrinWait.next] = Math.max(0, late);
      kovrinWait.next = (kovrinWait.next + 1) % kovrinWait.late.length;
      kovrinWait.lead = Math.min.apply(null, kovrinWait.late);
    },
  },

  kovrin_web_wait__deps: ['$kovrinWait', '$kovrinClock'],
  kovrin_web_wait__sig: 'vi',
  kovrin_web_wait: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      var asked = kovrinClock.now() + ms;
      var end = asked;
      if (kovrinWait.lastEnd >= 0) {
        var span = asked - kovrinWait.lastEnd;
        if (kovrinWait.frame < 0 || span < kovrinWait.frame) kovrinWait.frame = span;
        var owed = span - kovrinWait.frame;
        if (owed <= kovrinWait.maxOwed) end = asked - owed;
      }
      kovrinWait.lastEnd = end;
      var check = function () {
        var left = end - kovrinClock.now();
        if (left <= 0) {
          wakeUp();
          return;
        }
        // Early by the lead, but never a rest too short to be worth a timer.
        var aim = left - kovrinWait.lead;
        kovrinWait.after(aim >= 1 ? aim : left, check);
      };
      check();
    });
  },

  // Gamepads: the first the browser has revealed to the page, by its place
  // in navigator.getGamepads() (SDL_JoystickOpen's device index), or -1.
  kovrin_web_pad_find: function () {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; i++) {
      if (pads[i] && pads[i].connected) return i;
    }
    return -1;
  },

  // Whether the pad at that place is still there.
  kovrin_web_pad_connected: function (index) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    return pads[index] && pads[index].connected ? 1 : 0;
  },

  // A save has been written (pre.js copies it to IndexedDB).
  kovrin_web_persist: function () {
    if (Module['kovrinPersist']) Module['kovrinPersist']();
  },

  // fsync. emscripten's own would copy the file's whole folder to
  // IndexedDB and hold the game until the browser is done; the page copies
  // the folders once the save is complete instead (kovrinPersist), so no
  // save holds up a frame and the copy holds the file under its final name.
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    return 0;
  },

  // SDL_mixer plays a chunk at its channel's volume times the chunk's own;
  // the emulation knows only the first and throws on the second. A chunk's
  // volume applies at once to every channel playing it.
  $kovrinMixer: {
    chunkVolume: function (id) {
      var info = SDL.audios[id];
      return info && info.kovrinVolume !== undefined ? info.kovrinVolume : 128;
    },
    apply: function (channel) {
      var state = SDL.channels[channel];
      if (!state || !state.audio || state.kovrinChunk === undefined) return;
      var volume = state.volume * kovrinMixer.chunkVolume(state.kovrinChunk) / 128;
      state.audio.volume = volume;  // taken by a sound still being decoded
      if (state.audio.webAudioGainNode) state.audio.webAudioGainNode['gain']['value'] = volume;
    },
  },

  Mix_VolumeChunk__deps: ['$SDL', '$kovrinMixer'],
  Mix_VolumeChunk: function (id, volume) {
    var info = SDL.audios[id];
    if (!info) return 0;
    var previous = kovrinMixer.chunkVolume(id);
    if (volume >= 0) {
      info.kovrinVolume = Math.min(volume, 128);
      for (var i = 0; i < SDL.numChannels; i++) {
        if (SDL.channels[i].kovrinChunk === id) kovrinMixer.apply(i);
      }
    }
    return previous;
  },

  // The emulation plays a chunk and forgets its time limit: play it, note
  // the chunk on its channel for its volume, and halt it when time is up.
  Mix_PlayChannelTimed__deps: ['$SDL', '$kovrinMixer', 'Mix_PlayChannel', 'Mix_HaltChannel'],
  Mix_PlayChannelTimed: function (channel, id, loops, ticks) {
    var played = _Mix_PlayChannel(channel, id, loops);
    if (played < 0) return played;
    var state = SDL.channels[played];
    state.kovrinChunk = id;
    kovrinMixer.apply(played);
    if (ticks >= 0) {
      var audio = state.audio;
      setTimeout(function () {
        if (SDL.channels[played] && SDL.channels[played].audio === audio) _Mix_HaltChannel(played);
      }, ticks);
    }
    return played;
  },

  // The emulation throws here. The mixer counts as open once
  // Mix_OpenAudio has been called; its answer is what was asked for.
  Mix_QuerySpec__deps: ['$SDL'],
  Mix_QuerySpec: function (frequency, format, channels) {
    if (!SDL.mixerFrequency) return 0;
    if (frequency) {{{ makeSetValue('frequency', 0, 'SDL.mixerFrequency', 'i32') }}};
    if (format) {{{ makeSetValue('format', 0, 'SDL.mixerFormat', 'i16') }}};
    if (channels) {{{ makeSetValue('channels', 0, 'SDL.mixerNumChannels', 'i32') }}};
    return 1;
  },
});
