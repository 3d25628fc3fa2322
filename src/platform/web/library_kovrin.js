// library_kovrin.js - the browser side of the platform layer, linked into
// kovrin.js (emscripten --js-library): the calls sys_web.cpp makes to the
// page, and the mixer calls of emscripten's SDL_mixer emulation that cannot
// take what the sound module (audio/util_snd.cpp) asks of them, the music
// among them (decoded by the page itself, music_web.cpp). The sound module
// itself stays the same as on the desktop.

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

  // Music. The emulation hands each piece to the browser's decoder
  // (decodeAudioData), and a browser that has no Ogg decoder would stay
  // silent. The page decodes the pieces itself instead, with libvorbisfile
  // (music_web.cpp), as SDL_mixer does on the desktop: its 16-bit samples
  // (to the last bit but in a few places, where the two builds' float
  // arithmetic differs by a hair), in an AudioBuffer the emulation's player
  // then plays as it would the browser's. A piece is decoded the first time
  // it is played (the game plays one of its seven; the emulation decoded
  // all of them at start and kept them all), in slices of a few
  // milliseconds, each a task of its own, with a rest of three times as
  // long after each: the decoder takes a quarter of the page's time at
  // most, and the game's frames, whose timers fall due in the rests, keep
  // their pace however slow the machine (on a clock that stands still, as
  // the tests', one slice decodes it all). The piece starts once decoded,
  // as the emulation's did, or not at all if it has been halted meanwhile.
  // Effects stay with the browser's WAV decoder, which every browser has.
  $kovrinMusic__deps: ['$SDL', 'kovrin_music_open', 'kovrin_music_channels', 'kovrin_music_rate',
    'kovrin_music_frames', 'kovrin_music_pcm', 'kovrin_music_read', 'kovrin_music_close',
    '$stringToNewUTF8', 'free'],
  $kovrinMusic: {
    sliceMs: 3,
    restPerSlice: 3,
    queue: [],      // pieces (SDL.audios entries) waiting to be decoded, the first being decoded
    channel: null,
    // Decoding this piece starts now, or once those before it are done.
    want: function (info) {
      var job = info.kovrinMusic;
      if (job.state !== 'waiting') return;
      job.state = 'queued';
      kovrinMusic.queue.push(info);
      if (kovrinMusic.queue.length === 1) kovrinMusic.schedule(0);
    },
    // The next slice after rest milliseconds, or as soon as the browser
    // can (a message: a timer set from a timer is held back 4 ms).
    schedule: function (rest) {
      if (rest > 0 || typeof MessageChannel === 'undefined') {
        setTimeout(kovrinMusic.slice, rest);
        return;
      }
      if (!kovrinMusic.channel) {
        kovrinMusic.channel = new MessageChannel();
        kovrinMusic.channel.port1.onmessage = kovrinMusic.slice;
      }
      kovrinMusic.channel.port2.postMessage(0);
    },
    // Decodes the first piece waiting for a few milliseconds.
    slice: function () {
      var info = kovrinMusic.queue[0];
      if (!info || ABORT) return;
      var job = info.kovrinMusic;
      if (job.state === 'queued' && !kovrinMusic.open(info)) {
        kovrinMusic.finish(null);
        return;
      }
      var start = performance.now();
      var until = start + kovrinMusic.sliceMs;
      var channels = job.buffer.numberOfChannels;
      do {
        var bytes = _kovrin_music_read();
        var frames = Math.min(bytes >> 1, job.pcm.length) / channels | 0;
        frames = Math.min(frames, job.buffer.length - job.done);
        for (var c = 0; c < channels; c++) {
          var out = job.planes[c];
          for (var i = 0, at = job.done; i < frames; i++) out[at + i] = job.pcm[i * channels + c] / 32768;
        }
        job.done += frames;
      } while (frames > 0 && performance.now() < until);
      var took = performance.now() - start;
      job.busyMs += took;
      if (frames > 0) kovrinMusic.schedule(kovrinMusic.restPerSlice * took);
      else kovrinMusic.finish(job.done > 0 ? job.buffer : null);
    },
    open: function (info) {
      var job = info.kovrinMusic;
      var path = stringToNewUTF8(job.path);
      var opened = _kovrin_music_open(path) === 0;
      _free(path);
      var channels = opened ? _kovrin_music_channels() : 0;
      var frames = opened ? _kovrin_music_frames() : 0;
      if (!opened || channels < 1 || frames < 1) return false;
      try {
        job.buffer = SDL.audioContext['createBuffer'](channels, frames, _kovrin_music_rate());
      } catch (e) {
        return false;
      }
      job.planes = [];
      for (var c = 0; c < channels; c++) job.planes.push(job.buffer['getChannelData'](c));
      job.pcm = HEAP16.subarray(_kovrin_music_pcm() >> 1, (_kovrin_music_pcm() >> 1) + 4096);
      job.done = 0;
      job.busyMs = 0;
      job.startedAt = performance.now();
      job.state = 'decoding';
      return true;
    },
    // The first piece waiting is decoded (buffer) or cannot be (null): the
    // emulation's player starts it wherever it was asked to play meanwhile.
    finish: function (buffer) {
      _kovrin_music_close();
      var info = kovrinMusic.queue.shift();
      var job = info.kovrinMusic;
      job.state = buffer ? 'decoded' : 'failed';
      job.pcm = job.planes = null;
      var webAudio = info.webAudio;
      var waiting = webAudio.onDecodeComplete;
      if (buffer) {
        webAudio.decodedBuffer = buffer;
        webAudio.onDecodeComplete = undefined;
        waiting.forEach(function (play) { play(); });
      } else {
        webAudio.onDecodeComplete = [];
      }
      // The page's tests and benchmark hear of each piece: the buffer, how
      // long the decoding took from its start and how much of that was
      // the decoder's own work.
      if (Module['kovrinOnMusic']) {
        Module['kovrinOnMusic']({path: job.path, buffer: buffer,
          ms: job.startedAt === undefined ? 0 : performance.now() - job.startedAt, busyMs: job.busyMs || 0});
      }
      if (kovrinMusic.queue.length) kovrinMusic.schedule(0);
    },
  },

  // A piece is a file of the run tree, decoded when first played.
  Mix_LoadMUS__deps: ['$SDL', '$FS', '$PATH_FS'],
  Mix_LoadMUS: function (filename) {
    if (!SDL.webAudioAvailable()) return 0;
    var path = PATH_FS.resolve(UTF8ToString(filename));
    if (!FS.analyzePath(path).exists) return 0;
    SDL.audios.push({
      source: path,
      webAudio: {onDecodeComplete: []},
      kovrinMusic: {path: path, state: 'waiting'},
    });
    return SDL.audios.length - 1;
  },

  // The emulation's own, but for the decoding: a piece not decoded yet
  // starts once it is (the player waits on onDecodeComplete), and a piece
  // that cannot be decoded is not heard.
  Mix_PlayMusic__deps: ['$SDL', '$kovrinMusic'],
  Mix_PlayMusic: function (id, loops) {
    if (SDL.music.audio) SDL.music.audio.pause();
    SDL.music.audio = null;
    var info = SDL.audios[id];
    if (!info || !info.webAudio) return -1;
    if (info.kovrinMusic) kovrinMusic.want(info);
    var audio = {
      resource: info,
      paused: false,
      currentPosition: 0,
      play: function () { SDL.playWebAudio(this); },
      pause: function () { SDL.pauseWebAudio(this); },
    };
    audio['onended'] = function () { if (SDL.music.audio === this) _Mix_HaltMusic(); };
    audio.loop = loops != 0 && loops != 1;
    audio.volume = SDL.music.volume;
    SDL.music.audio = audio;
    audio.play();
    return 0;
  },
});
