// harness.h - what the tests put in place of the machine: a virtual clock,
// scripted keyboard, joystick and events per frame, recorded flushes and
// exec, and failing writes on demand. Linked instead of a machine's seam.
//
// Frames are counted by the events the game polls: FPSWait polls once per
// frame, so frame k (0-based) is the one whose draw step samples the input
// after k polls. Input scripted for frame k is what KeyInput sees in frame k
// and the game acts on in frame k + 1.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

// Back to a clean machine: clock at 0, no input, no joystick, no faults.
void ScriptReset();

// --- time
// Milliseconds that each frame's work takes before FPSWait reads the clock.
void ScriptSetFrameCost(Uint32 ms);
Uint32 ScriptNow();
// Every SDL_Delay the game asked for, in order.
const std::vector<Uint32> &ScriptDelays();

// --- input
// Number of frames polled so far (the index of the frame being run).
int ScriptFrame();
// Holds keyboard key sdlk during frames [from, from + frames).
void ScriptHoldKey(SDLKey sdlk, int from, int frames = 1);
// Gives the game a joystick (device 0).
void ScriptAttachJoystick();
// Holds joystick button during frames [from, from + frames).
void ScriptHoldButton(int button, int from, int frames = 1);
// Sets joystick axis to value during frames [from, from + frames).
void ScriptSetAxis(int axis, Sint16 value, int from, int frames = 1);
// Sets joystick hat to value (SDL_HAT_ bits) during frames [from, from + frames).
void ScriptSetHat(int hat, Uint8 value, int from, int frames = 1);
// Queues ev to be polled in frame `frame` (events queue up: one per poll).
void ScriptQueueEvent(const SDL_Event &ev, int frame);
// Asks this program to quit in frame `frame`: Escape on the desktop, the
// START+L+R chord on the handheld.
void ScriptQuitAt(int frame);
// Called with the frame index at the end of every frame, right after the
// frame was presented (before its events are polled).
void ScriptOnFrame(std::function<void(int frame)> observer);
// Stops a runaway test: after this many frames the harness fails the test
// and asks the game to quit.
void ScriptSetFrameLimit(int frames);

// --- files and exit
int ScriptSyncCount();
// Makes writes fail once `bytes` more bytes have been written (a full disk);
// -1 turns the fault off.
void ScriptFailWritesAfter(long bytes);
// Kills the process (SIGKILL) once `bytes` more bytes have been written.
void ScriptKillAfterWrite(long bytes);
// Makes every flush of a written file (SysFlushFile) fail, or work again.
void ScriptFailFlush(bool fail);
// What the game did with the files it saved since ScriptReset, in order:
// "write N" (N bytes written), "flush", "replace FROM TO".
const std::vector<std::string> &ScriptFileSteps();
// Number of times the game tried to hand over to the menu program.
int ScriptExecMenuCount();

// With fail set, the next SDL_SetVideoMode calls fail as if no screen
// could be opened.
void ScriptFailVideoMode(bool fail);
// With dirty set, every new screen comes with its pixels set to 0xA5, as
// memory left over from before would leave them.
void ScriptDirtyFreshScreen(bool dirty);

// --- screen
// Palette index at (x, y) of the screen as last presented.
int ScreenPixel(int x, int y);
// True when the w by h rectangle at (x, y) of the screen equals the
// rectangle at (sx, sy) of surface src, keyed pixels of src (colour key)
// skipped.
bool ScreenMatches(int x, int y, SDL_Surface *src, int sx, int sy, int w, int h);

// --- files
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
// Little-endian signed 32-bit word i of a file image.
int FileWord(const std::string &bytes, int i);

// A fresh temporary directory made the working directory for one test;
// removed afterwards. With withAssets, holds a copy of the run tree.
class TempRunDir {
   public:
    explicit TempRunDir(bool withAssets = false);
    ~TempRunDir();
    const std::string &path() const { return path_; }

   private:
    std::string path_;
    std::string oldCwd_;
};

// --- the whole game
// Starts the game as the program does, up to its first scene: screen,
// palette, platform layer, settings and sounds, all from the working
// directory (use a TempRunDir with the run tree). Script the input first:
// the joystick is looked for here.
void BootGame();
// Runs the scene manager from the current g_scene until it ends.
void RunScenes();
// Shuts down as the program does at exit (sound, "save/config", SDL).
void ShutdownGame();
