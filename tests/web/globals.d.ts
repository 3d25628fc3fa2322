// globals.d.ts - for the checker alone (scripts/test-form): what the
// tests' functions run inside the page see there (page.evaluate and
// friends): kovrin.js' globals, and what the tests' own scripts put on
// the window to watch and steer the page.
declare var Module: any;
declare var FS: any;
declare var SDL: any;
declare function abort(what?: string): never;

interface Window {
  Module: any;
  axe: any;
  __axe: any;
  __answerStorage: any;
  __askedToKeep: any;
  __clock: any;
  __copies: any;
  __failPuts: any;
  __failedPuts: any;
  __longFrameAt: any;
  __pad: any;
  __padDown: any;
  __pause: any;
  __reading: any;
  __sampled: any;
  firstFrameAt: any;
  frameTimes: any;
  kovrinBuildMark: any;
  musicDecoded: any;
  oggRefused: any;
  pieceStarts: any;
  readyAt: any;
  startedSounds: any;
  tapAt: any;
  titleMusic: any;
}
