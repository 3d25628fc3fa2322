// library_kovrin.js - the browser side of the platform layer, linked into
// kovrin.js (emscripten --js-library): the calls sys_web.cpp makes to the
// page, and the mixer calls of emscripten's SDL_mixer emulation that cannot
// take what the sound module (audio/util_snd.cpp) asks of them. The sound
// module itself stays the same as on the desktop.

mergeInto(LibraryManager.library, {
  // How many frames the game has finished (one poll per frame); the page
  // and its tests watch it, and the page hears of each (its touch keys).
  kovrin_web_frame: function (polls) {
    Module['kovrinFrames'] = polls;
    if (Module['kovrinOnFrame']) Module['kovrinOnFrame']();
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
