// library_kovrin.js - the browser side of the platform layer, linked into
// kovrin.js (emscripten --js-library): the calls sys_web.cpp makes to the
// page, and the mixer calls of emscripten's SDL_mixer emulation that cannot
// take what the sound module (audio/util_snd.cpp) asks of them: the music
// (decoded by the page itself as it plays, music_web.cpp) and the sounds
// whose files come after the game has started (package.js). The sound module
// itself stays the same as on the desktop.

mergeInto(LibraryManager.library, {
  // How many frames the game has finished (one poll per frame); the page
  // and its tests watch it, and the page hears of each (its touch keys).
  kovrin_web_frame__deps: ['$kovrinScreen', '$kovrinMusic'],
  kovrin_web_frame: function (polls) {
    Module['kovrinFrames'] = polls;
    kovrinScreen.watch();
    if (kovrinMusic.stream) kovrinMusic.tick();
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


  // Sounds that come late. The pictures come before the game may start,
  // the sounds after (package.js: the effects at once, a piece of music
  // the first time it is played), while the game's start-up loads every
  // sound at once, as on the desktop. So a sound whose file is not in yet
  // gets its handle all the same and is made ready once the file is in: an
  // effect played before then is not heard that time, a piece of music
  // starts once its file is in. A file the network never brought (package.js
  // asked for it again and again) is lost alone: that effect or piece is
  // not heard, the rest of the sound plays on, and the page says which
  // sounds are missing (kovrinNews 'sounds-missing'). On the desktop a
  // missing file is the game's own data missing, and turns all sound off;
  // here the data is whole and the network failed. An effect whose bytes
  // came but cannot be decoded does what the desktop does: all sound off
  // until the game is started again (the sound module's rule:
  // Mix_LoadWAV_RW failing at start-up sets its sound off, here later).
  $kovrinSound__deps: ['$SDL', 'Mix_HaltChannel'],
  $kovrinSound: {
    off: false,
    // The file's late state (package.js): undefined for a file that came
    // with the pictures or is no late file.
    late: function (path) {
      return Module['kovrinLate'] ? Module['kovrinLate'].state(path) : undefined;
    },
    // Tells the page which late sounds did not come (all of them, each time
    // one more is found missing).
    lost: function () {
      var missing = Module['kovrinLate'] && Module['kovrinLate'].missing ? Module['kovrinLate'].missing() : [];
      if (Module['kovrinNews'] && missing.length) Module['kovrinNews']('sounds-missing', missing);
    },
    turnOff: function () {
      kovrinSound.off = true;
      if (SDL.mixerFrequency) _Mix_HaltChannel(-1);
      if (SDL.music.audio) SDL.music.audio.pause();
      SDL.music.audio = null;
    },
    // The browser's WAV decoding of the effect's file, as the emulation's.
    decode: function (info) {
      var bytes;
      try {
        bytes = FS.readFile(info.source);
      } catch (e) {
        return false;
      }
      var webAudio = info.webAudio;
      SDL.audioContext['decodeAudioData'](bytes.buffer, function (data) {
        webAudio.decodedBuffer = data;
        var waiting = webAudio.onDecodeComplete;
        webAudio.onDecodeComplete = undefined;
        waiting.forEach(function (play) { play(); });
      });
      return true;
    },
  },

  // The game loads each effect from a file (SDL_RWFromFile, which the
  // emulation only notes the name of).
  Mix_LoadWAV_RW__deps: ['$SDL', '$FS', '$PATH_FS', '$kovrinSound', 'SDL_FreeRW'],
  Mix_LoadWAV_RW: function (rwopsID, freesrc) {
    var rwops = SDL.rwops[rwopsID];
    var name = rwops && rwops.filename;
    if (freesrc && rwops) _SDL_FreeRW(rwopsID);
    if (name === undefined || !SDL.webAudioAvailable()) return 0;
    var path = PATH_FS.resolve(name);
    var late = kovrinSound.late(path);
    var info = {source: path, webAudio: {onDecodeComplete: []}};
    var id = SDL.audios.length;
    SDL.audios.push(info);
    if (late === 'missing') {
      info.kovrinLate = true;  // never heard
      kovrinSound.lost();
      return id;
    }
    if (late === undefined || late === 'in') {
      if (kovrinSound.decode(info)) return id;
      SDL.audios.pop();
      return 0;
    }
    info.kovrinLate = true;
    Module['kovrinLate'].want(path, function (ok) {
      if (SDL.audios[id] !== info) return;  // freed meanwhile
      if (!ok) {
        kovrinSound.lost();
        return;
      }
      info.kovrinLate = false;
      if (!kovrinSound.decode(info)) kovrinSound.turnOff();
    });
    return id;
  },

  // The emulation plays a chunk and forgets its time limit: play it, note
  // the chunk on its channel for its volume, and halt it when time is up.
  // An effect whose file is not in yet is not heard: its channel falls
  // silent as though it had played at once.
  Mix_PlayChannelTimed__deps: ['$SDL', '$kovrinMixer', '$kovrinSound', 'Mix_PlayChannel', 'Mix_HaltChannel'],
  Mix_PlayChannelTimed: function (channel, id, loops, ticks) {
    if (kovrinSound.off) return -1;
    var info = SDL.audios[id];
    if (info && info.kovrinLate) {
      if (channel < 0) return -1;
      _Mix_HaltChannel(channel);
      return channel;
    }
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

  // Music. The emulation hands each piece to the browser's decoder
  // (decodeAudioData), whole, before it plays, and a browser that has no
  // Ogg decoder would stay silent. The page decodes the music itself, as it
  // plays, with libvorbisfile (music_web.cpp) as SDL_mixer does on the
  // desktop: its 16-bit samples (to the last bit but in a few places, where
  // the two builds' float arithmetic differs by a hair), a few thousand
  // sample frames at a time into small AudioBuffers, each started on the
  // audio clock where the one before ends, kept about aheadS seconds ahead
  // of what is heard. The first, short, is started as soon as it is
  // decoded; the decoding goes on in slices of a few milliseconds, each a
  // task of its own, one after the other until half a second is ahead, then
  // each with a rest of three times as long after it (the decoder takes a
  // quarter of the page's time at most, and the frames' timers fall due in
  // the rests), until the music is far enough ahead, then waits for the
  // audio clock (looked at every frame). A looping piece goes on from its
  // first sample after its last. What is held decoded is what has not been
  // heard yet: a couple of seconds, whatever the piece's length.
  //
  // A piece whose file is still on its way plays from its first bytes on:
  // the decoder reads them as they arrive (Module.kovrinLate.chunks, from
  // package.js), and should it run out of bytes before the piece runs out
  // of samples it waits ('dry') and goes on with the next bytes, where it
  // stopped: what was decoded plays on meanwhile, and a wait longer than
  // that is silence, never a sample lost or played twice. The bytes that
  // came this way are checked as the file's (size, SHA-256) once all are
  // in; a piece whose check fails is not heard from then on, as a missing
  // one. Where the page has no such way, the piece starts once its file is
  // in.
  $kovrinMusic__deps: ['$SDL', 'kovrin_music_open', 'kovrin_music_channels', 'kovrin_music_rate',
    'kovrin_music_frames', 'kovrin_music_pcm', 'kovrin_music_read', 'kovrin_music_rewind', 'kovrin_music_close',
    'kovrin_music_stream', 'kovrin_music_room', 'kovrin_music_feed',
    '$stringToNewUTF8', 'free', 'Mix_HaltMusic'],
  $kovrinMusic: {
    sliceMs: 3,
    restPerSlice: 3,
    chunkFrames: 8192,
    firstFrames: 2048,  // the first buffer, heard sooner
    soonS: 0.5,     // decoded without rests until this far ahead
    prerollS: 0.2,  // decoded before a piece still arriving is heard
    aheadS: 2,      // decoded this far ahead of the audio clock, then waits
    lowS: 1,        // until only this much is left
    stream: null,   // the piece playing (or waiting for its file)
    streams: 0,
    held: 0,        // bytes of decoded samples not heard yet
    most: 0,        // the most held at once
    channel: null,
    ahead: function () {
      var a = Module['kovrinMusicAhead'];  // the tests' own, to hear a whole piece at once
      return typeof a === 'number' ? a : kovrinMusic.aheadS;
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
    // Each frame: the decoding goes on when the music playing is running out.
    tick: function () {
      var stream = kovrinMusic.stream;
      if (stream && stream.state === 'ahead' && stream.next - SDL.audioContext['currentTime'] < kovrinMusic.lowS) {
        stream.state = 'decoding';
        kovrinMusic.schedule(0);
      }
    },
    // And a timer, should the frames stop.
    wake: function (stream) {
      if (stream.timer || kovrinMusic.stream !== stream) return;
      var left = stream.next - SDL.audioContext['currentTime'] - kovrinMusic.lowS;
      stream.timer = true;
      setTimeout(function () {
        stream.timer = false;
        kovrinMusic.tick();
        if (kovrinMusic.stream === stream && stream.state === 'ahead') kovrinMusic.wake(stream);
      }, Math.max(50, 1000 * left));
    },
    play: function (info, loops) {
      kovrinMusic.stop();
      var job = info.kovrinMusic;
      var stream = {info: info, path: job.path, loop: loops != 0 && loops != 1, id: ++kovrinMusic.streams,
                    state: 'waiting', at: 0, next: -1, sources: [], queue: [], fill: null, askedAt: performance.now(),
                    busyMs: 0};
      var gain = SDL.audioContext['createGain']();
      gain['connect'](SDL.audioContext['destination']);
      var audio = {
        resource: info,
        paused: false,
        volume: SDL.music.volume,
        webAudioGainNode: gain,
        kovrinStream: stream,
        // Halting or replacing the piece: what is started stops, nothing more is decoded.
        pause: function () {
          this.paused = true;
          if (kovrinMusic.stream === stream) kovrinMusic.stop();
        },
        play: function () {},
      };
      gain['gain']['value'] = audio.volume;
      stream.audio = audio;
      kovrinMusic.stream = stream;
      SDL.music.audio = audio;
      var late = kovrinSound.late(job.path);
      if ((late === 'waiting' || late === 'coming') && Module['kovrinLate'].chunks) {
        kovrinMusic.arrive(stream);
      } else if (late === 'waiting' || late === 'coming') {
        kovrinMusic.wait(stream);
      } else {
        stream.inAt = stream.askedAt;
        kovrinMusic.begin(stream);
      }
    },
    // Starts once the whole file is in.
    wait: function (stream) {
      Module['kovrinLate'].want(stream.path, function (ok) {
        if (kovrinMusic.stream !== stream) return;
        if (ok) {
          stream.inAt = performance.now();
          kovrinMusic.begin(stream);
        } else {
          kovrinSound.lost();
          kovrinMusic.fail(stream);
        }
      });
    },
    begin: function (stream) {
      var path = stringToNewUTF8(stream.path);
      var opened = _kovrin_music_open(path) === 0;
      _free(path);
      kovrinMusic.ready(stream, opened);
    },
    // The piece's bytes as they arrive, from package.js:
    //   Module.kovrinLate.chunks(path, take, done)
    // for a late file not in yet fetches it unless it is on its way, then
    // calls take(bytes, at) with its bytes in order from its very first
    // byte (those that came before the call at once, so a piece played, or
    // played again, while its file is on its way still starts at its first
    // sample), at being where in the file bytes starts (undefined: right
    // after the last; bytes the decoder has had already are passed over,
    // so a fetch begun again from the first byte changes nothing), and
    // done(ok) once all are in and checked (ok: the file is in the file
    // system) or the file is missing (the piece is then not heard). bytes
    // are copied at once, not kept. Bytes that do not begin with the
    // piece's first (its first page's mark, 'OggS') cannot be decoded: the
    // piece then starts once the whole file is in.
    arrive: function (stream) {
      _kovrin_music_stream();
      stream.arriving = true;
      stream.have = 0;
      stream.state = 'opening';
      Module['kovrinLate'].chunks(stream.path, function (bytes, at) {
        if (kovrinMusic.stream !== stream || !stream.arriving) return;
        if (!stream.have && (at || !(bytes[0] === 0x4f && bytes[1] === 0x67 && bytes[2] === 0x67 && bytes[3] === 0x53))) {
          if (!bytes.length) return;
          _kovrin_music_close();
          stream.arriving = false;
          stream.state = 'waiting';
          kovrinMusic.wait(stream);
          return;
        }
        var from = stream.have - (at === undefined ? stream.have : at);
        if (from < 0 || from >= bytes.length) return;
        var part = from ? bytes.subarray(from) : bytes;
        var room = _kovrin_music_room(part.length);
        if (!room) {
          kovrinMusic.fail(stream);
          return;
        }
        HEAPU8.set(part, room);
        stream.have += part.length;
        kovrinMusic.fed(stream, _kovrin_music_feed(part.length, 0));
      }, function (ok) {
        if (kovrinMusic.stream !== stream || !stream.arriving) return;
        if (!ok) {
          kovrinSound.lost();
          kovrinMusic.fail(stream);
          return;
        }
        stream.whole = true;
        kovrinMusic.release(stream);
        kovrinMusic.fed(stream, _kovrin_music_feed(0, 1));
      });
    },
    // More bytes came (opened: kovrin_music_feed's answer): the piece opens
    // once its headers are in, the decoding goes on where it ran dry.
    fed: function (stream, opened) {
      if (stream.state === 'opening') {
        if (opened === 1) return;
        stream.inAt = performance.now();
        kovrinMusic.ready(stream, opened === 0);
      } else if (stream.state === 'dry') {
        stream.state = 'decoding';
        kovrinMusic.schedule(0);
      }
    },
    // Opened (or not): its first samples are decoded at once. A piece still
    // arriving has its length once it has been decoded to its end.
    ready: function (stream, opened) {
      stream.channels = opened ? _kovrin_music_channels() : 0;
      stream.rate = opened ? _kovrin_music_rate() : 0;
      stream.frames = opened ? _kovrin_music_frames() : 0;
      if (!opened || stream.channels < 1 || (stream.frames < 1 && !stream.arriving) || stream.rate < 1) {
        kovrinMusic.fail(stream);
        return;
      }
      if (stream.frames) stream.info.kovrinMusic.frames = stream.frames;
      stream.pcm = HEAP16.subarray(_kovrin_music_pcm() >> 1, (_kovrin_music_pcm() >> 1) + 4096);
      stream.state = 'decoding';
      kovrinMusic.schedule(0);
    },
    // A piece that cannot be played is not heard.
    fail: function (stream) {
      kovrinMusic.stop();
      stream.info.kovrinMusic.failed = true;
      if (SDL.music.audio === stream.audio) SDL.music.audio = null;
      kovrinMusic.tell(stream, false);
    },
    stop: function () {
      var stream = kovrinMusic.stream;
      if (!stream) return;
      kovrinMusic.stream = null;
      if (stream.state === 'decoding' || stream.state === 'ahead' || stream.state === 'dry' || stream.state === 'opening') {
        _kovrin_music_close();
      }
      stream.state = 'stopped';
      stream.sources.forEach(function (source) {
        source['onended'] = null;
        try {
          source['stop'](0);
        } catch (e) {
          // Not started: nothing to stop.
        }
      });
      stream.sources.forEach(function (source) { kovrinMusic.held -= source.kovrinBytes; });
      stream.sources = [];
      stream.queue = [];
      stream.fill = null;
    },
    // The page's tests and benchmark hear of each piece once its first
    // samples are started (or it cannot be played): how long from the play
    // until the first sample is heard, how much of it the page waited for
    // the file, and the decoder's own work meanwhile.
    tell: function (stream, ok, when) {
      if (!Module['kovrinOnMusic']) return;
      var context = SDL.audioContext;
      var latency = (context['baseLatency'] || 0) + (context['outputLatency'] || 0);
      var heardAt = ok ? performance.now() + 1000 * (Math.max(0, when - context['currentTime']) + latency) : 0;
      Module['kovrinOnMusic']({path: stream.path, ok: ok, ms: ok ? heardAt - stream.askedAt : 0,
                               fileMs: (stream.inAt || stream.askedAt) - stream.askedAt,
                               busyMs: stream.busyMs + (ok ? performance.now() - stream.sliceAt : 0)});
    },
    // The chunk filled (frames of it) is ready. A piece still arriving
    // starts once a little is ready (prerollS), and so again after its
    // bytes ran out for longer than what was decoded lasted: a wait for the
    // network is then one silence, not one between every two buffers.
    start: function (stream, frames) {
      var fill = stream.fill;
      stream.fill = null;
      var queue = stream.queue;
      var starved = stream.next >= 0 && stream.next < SDL.audioContext['currentTime'];
      if (stream.arriving && !stream.whole && (queue.length || stream.next < 0 || starved)) {
        queue.push({fill: fill, frames: frames});
        var ready = 0;
        queue.forEach(function (q) { ready += q.frames; });
        if (ready < kovrinMusic.prerollS * stream.rate) return;
      } else {
        queue.push({fill: fill, frames: frames});
      }
      kovrinMusic.release(stream);
    },
    release: function (stream) {
      var queue = stream.queue;
      stream.queue = [];
      queue.forEach(function (q) { kovrinMusic.launch(stream, q.fill, q.frames); });
    },
    // Starts the chunk where the last one ends.
    launch: function (stream, fill, frames) {
      var context = SDL.audioContext;
      var buffer = fill.buffer;
      if (frames < buffer.length) {
        buffer = context['createBuffer'](stream.channels, frames, stream.rate);
        for (var c = 0; c < stream.channels; c++) buffer['getChannelData'](c).set(fill.planes[c].subarray(0, frames));
      }
      // Which piece and where in what was played: the tests put them together again.
      buffer.kovrinPiece = stream.path;
      buffer.kovrinStream = stream.id;
      buffer.kovrinAt = fill.at;
      var source = context['createBufferSource']();
      source['buffer'] = buffer;
      source['connect'](stream.audio.webAudioGainNode);
      source.kovrinBytes = frames * stream.channels * 4;
      var first = stream.next < 0;
      var when = first ? context['currentTime'] : Math.max(stream.next, context['currentTime']);
      source['onended'] = function () {
        var i = stream.sources.indexOf(source);
        if (i < 0) return;
        stream.sources.splice(i, 1);
        kovrinMusic.held -= source.kovrinBytes;
        // The end of a piece played once: the music is over.
        if (stream.state === 'ended' && !stream.sources.length) {
          if (kovrinMusic.stream === stream) kovrinMusic.stream = null;
          if (SDL.music.audio === stream.audio) _Mix_HaltMusic();
        }
      };
      source['start'](when);
      stream.sources.push(source);
      stream.next = when + frames / stream.rate;
      kovrinMusic.held += source.kovrinBytes;
      kovrinMusic.most = Math.max(kovrinMusic.most, kovrinMusic.held + kovrinMusic.chunkFrames * stream.channels * 4);
      Module['kovrinMusicMost'] = kovrinMusic.most;  // the benchmark's figure
      if (first) kovrinMusic.tell(stream, true, when);
    },
    // Decodes for a few milliseconds into the piece playing.
    slice: function () {
      var stream = kovrinMusic.stream;
      if (!stream || stream.state !== 'decoding' || ABORT) return;
      var context = SDL.audioContext;
      var started = performance.now();
      var until = started + kovrinMusic.sliceMs;
      stream.sliceAt = started;
      var channels = stream.channels;
      var chunk = kovrinMusic.chunkFrames;
      var more = true;
      if (stream.pcm.buffer !== HEAP16.buffer) {
        stream.pcm = HEAP16.subarray(_kovrin_music_pcm() >> 1, (_kovrin_music_pcm() >> 1) + 4096);
      }
      do {
        var bytes = _kovrin_music_read();
        if (bytes < 0) {
          // The bytes come slower than the piece plays: on with the next.
          stream.state = 'dry';
          more = false;
          break;
        }
        var frames = Math.min(bytes >> 1, stream.pcm.length) / channels | 0;
        if (frames === 0) {
          if (!stream.info.kovrinMusic.frames) stream.info.kovrinMusic.frames = stream.at;
          // The piece's end: a looping piece goes on from its first sample.
          if (stream.loop && stream.at > 0 && _kovrin_music_rewind() === 0) continue;
          if (stream.fill && stream.fill.done) kovrinMusic.start(stream, stream.fill.done);
          kovrinMusic.release(stream);
          _kovrin_music_close();
          stream.state = 'ended';
          if (!stream.sources.length) kovrinMusic.stream = null;
          more = false;
          break;
        }
        for (var from = 0; from < frames;) {
          if (!stream.fill) {
            var buffer = context['createBuffer'](channels, stream.at ? chunk : kovrinMusic.firstFrames, stream.rate);
            var planes = [];
            for (var c = 0; c < channels; c++) planes.push(buffer['getChannelData'](c));
            stream.fill = {buffer: buffer, planes: planes, done: 0, at: stream.at};
          }
          var fill = stream.fill;
          var n = Math.min(frames - from, fill.buffer.length - fill.done);
          for (c = 0; c < channels; c++) {
            var out = fill.planes[c];
            for (var i = 0; i < n; i++) out[fill.done + i] = stream.pcm[(from + i) * channels + c] / 32768;
          }
          fill.done += n;
          from += n;
          stream.at += n;
          if (fill.done === fill.buffer.length) kovrinMusic.start(stream, fill.done);
        }
        if (stream.next >= 0 && stream.next - context['currentTime'] >= kovrinMusic.ahead()) {
          stream.state = 'ahead';
          more = false;
          kovrinMusic.wake(stream);
        }
      } while (more && performance.now() < until);
      var took = performance.now() - started;
      stream.busyMs += took;
      var soon = stream.next < 0 || stream.next - context['currentTime'] < kovrinMusic.soonS;
      if (more) kovrinMusic.schedule(soon ? 0 : kovrinMusic.restPerSlice * took);
    },
  },

  // A piece is a file of the run tree (or a late file, to come when first
  // played), decoded as it plays.
  Mix_LoadMUS__deps: ['$SDL', '$FS', '$PATH_FS', '$kovrinSound'],
  Mix_LoadMUS: function (filename) {
    if (!SDL.webAudioAvailable()) return 0;
    var path = PATH_FS.resolve(UTF8ToString(filename));
    var late = kovrinSound.late(path);
    if (late === 'missing' || (late === undefined && !FS.analyzePath(path).exists)) return 0;
    SDL.audios.push({
      source: path,
      webAudio: {},
      kovrinMusic: {path: path},
    });
    return SDL.audios.length - 1;
  },

  // Plays the piece from its first sample, in place of the one playing; a
  // piece that cannot be decoded is not heard.
  Mix_PlayMusic__deps: ['$SDL', '$kovrinMusic', '$kovrinSound'],
  Mix_PlayMusic: function (id, loops) {
    if (SDL.music.audio) SDL.music.audio.pause();
    SDL.music.audio = null;
    var info = SDL.audios[id];
    if (!info || !info.kovrinMusic) return -1;
    if (kovrinSound.off || info.kovrinMusic.failed) return 0;
    kovrinMusic.play(info, loops);
    return 0;
  },
});
