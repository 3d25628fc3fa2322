// globals.d.ts - the names emscripten gives pre.js, package.js and
// library_kovrin.js: its runtime's (`Module`, `FS`, `SDL`, the heap, the
// run dependencies...), the game's exported functions (`_NAME`) and the
// library's own `$NAME` objects, which it makes globals of kovrin.js. For
// the checker alone (scripts/test-form): a name used here and missing
// below is a misspelling, or a new name to add.
declare var Module: any;
declare var FS: any;
declare var SDL: any;
declare var PATH_FS: any;
declare var Asyncify: any;
declare var ABORT: boolean;
declare var HEAP16: Int16Array;
declare var HEAPU8: Uint8Array;
declare function abort(what?: string): never;
declare function addRunDependency(id: string): void;
declare function removeRunDependency(id: string): void;
declare function runtimeKeepalivePush(): void;
declare function runtimeKeepalivePop(): void;
declare function safeSetTimeout(run: () => void, ms: number): number;
declare function stringToNewUTF8(text: string): number;
declare function UTF8ToString(pointer: number, length?: number): string;
// Expanded by emscripten's JavaScript preprocessor when it links the library.
declare function makeSetValue(pointer: string, offset: number, value: string, type: string): string;
declare var LibraryManager: {library: object};
// boot.js': put into it by cmake/web-names.cmake from package.js' retries.
declare function gather(file: {name: string, size?: number, sha256?: string}, got?: (n: number) => void): Promise<Uint8Array>;
declare function mergeInto(library: object, entries: object): void;

// The game's C functions and the mixer emulation's.
declare function _free(pointer: number): void;
declare function _SDL_FreeRW(rw: number): void;
declare function _Mix_HaltChannel(channel: number): number;
declare function _Mix_HaltMusic(): number;
declare function _Mix_PlayChannel(channel: number, chunk: number, loops: number): number;
declare function _kovrin_music_open(path: number): number;
declare function _kovrin_music_channels(): number;
declare function _kovrin_music_rate(): number;
declare function _kovrin_music_frames(): number;
declare function _kovrin_music_pcm(): number;
declare function _kovrin_music_read(): number;
declare function _kovrin_music_rewind(): number;
declare function _kovrin_music_close(): void;
declare function _kovrin_music_stream(): void;
declare function _kovrin_music_room(bytes: number): number;
declare function _kovrin_music_feed(bytes: number, whole: number): number;

// library_kovrin.js' own objects ($kovrinMusic, ...).
declare var kovrinClock: any;
declare var kovrinMixer: any;
declare var kovrinMusic: any;
declare var kovrinScreen: any;
declare var kovrinSound: any;
declare var kovrinWait: any;
