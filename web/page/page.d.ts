// page.d.ts - the types of what the page's modules share with kovrin.js:
// emscripten's `Module` as start.js makes it, and what kovrin.js, pre.js,
// package.js and library_kovrin.js add to it and the page calls. For the
// checker alone (scripts/test-form); the build joins only the .js files.
interface KovrinModule {
  canvas: HTMLElement;
  noImageDecoding: boolean;
  noAudioDecoding: boolean;
  setStatus(text: string): void;
  kovrinNews(what: string, detail?: string[]): void;
  kovrinOnFrame(): void;
  onRuntimeInitialized(): void;
  onExit(): void;
  onAbort(what: string): void;
  // emscripten's
  callMain?(args: string[]): void;
  // library_kovrin.js': the game's frames so far
  kovrinFrames?: number;
  // pre.js': the records kept, the lock let go, the wait for records given up
  kovrinSaved?(): Promise<void>;
  kovrinLeave?(): void;
  kovrinPlayWithoutSaves?(): void;
  // package.js': the worker's install failed, the page keeps nothing either
  kovrinKeepNothing?(): void;
}
