// function.h - the platform layer: bitmap slots and drawing, frame
// presentation, input and key assignment, frame pacing, the system keys, and
// the settings record with its save files.
#pragma once

#include <SDL.h>

// ---------------------------------------------------------------------------
// Bitmap slots and drawing (the drawing backend: sdl/ or soft/)

inline constexpr int BITMAP_MAX = 128;  // slots 0 to 127

// The 320 by 240, 8-bit screen that every blit draws into.
extern SDL_Surface *g_screen;
inline constexpr int SCREEN_W = 320;
inline constexpr int SCREEN_H = 240;

// Frees the slot and loads the BMP at path into it; with colorKey non-zero
// the image's palette entry 0 becomes transparent. 0, or -1 when the file
// cannot be loaded (the slot is then empty).
int LoadBitmap(const char *path, int slot, int colorKey);
// Frees the slot's surface, if any.
void ReleaseBitmap(int slot);
// Frees all 128 slots; every scene does so as it leaves.
void ReleaseAllBitmaps();
// Frees the slot, then fills it with a new w by h surface in the screen's
// format; the slot stays empty when that fails.
void CreateSurface(int slot, int w, int h);
// on non-zero: key the slot's image on its palette entry 0; zero: no key.
void SetColorKey(int slot, int on);
// Gives the screen the 256 palette entries of the slot's image.
void SetGscreenPalette(int slot);
// Gives the surface in dstSlot the 256 palette entries of srcSlot's image.
void SetPalette(int srcSlot, int dstSlot);
// Copies the slot's whole image to the screen at (x, y).
void Blt(int slot, int x, int y);
// Copies the w by h rectangle at (sx, sy) of the slot's image to (dx, dy).
void BltRect(int slot, int dx, int dy, int sx, int sy, int w, int h);
// Draws value as digits zero-padded digits from a strip of w by h digit
// glyphs at (sx, sy) of the slot, the first digit at (x, y).
void BltNumericImage(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h);
// The same with the first digit at (x + (digits - 2) * w, y).
void BltNumericImage2(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h);
// Fills the whole screen with black.
void ClearSecondary();
// Presents the finished frame, enlarged when the settings ask for a zoom.
void halt();
// Replaces the screen's contents by its top-left 320/zoom by 240/zoom
// pixels enlarged zoom times (used by halt).
void BltGSreface(int zoom);
// The slot's surface, or NULL when it is empty. The SDL drawing only (the
// soft drawing keeps no SDL surfaces); tests look at slots through it.
SDL_Surface *GetBitmapSurface(int slot);

// ---------------------------------------------------------------------------
// Input, pacing and the system keys (function_input.cpp)

inline constexpr int KEY_CODE_MAX = 20;  // logical key codes 0 to 19
inline constexpr int KEY_CODE_ESCAPE = 19;
inline constexpr int KEY_CODE_VOLUME_UP = 16;
inline constexpr int KEY_CODE_VOLUME_DOWN = 17;

// Physical controls of one sample, before folding into logical codes.
struct PadSample {
    bool up, down, left, right;  // desktop: arrows, keypad 8 2 4 6, axes
    bool escape;                 // desktop: Escape
    bool button[19];             // joystick buttons 0 to 18 (and Z X C)
};

// Folds one desktop sample into press values of the 20 logical codes.
void FoldDesktopInput(const PadSample &in, int press[KEY_CODE_MAX]);
// Folds one handheld sample (buttons 0 to 18) into the 20 logical codes.
void FoldHandheldInput(const PadSample &in, int press[KEY_CODE_MAX]);
// True when a joystick axis value counts as held: strictly beyond 16384.
inline bool AxisBelow(int v) { return v < -16384; }
inline bool AxisAbove(int v) { return v > 16384; }

// Start-up of the platform layer: clock, bitmap slots, keys, joystick, audio.
void FunctionInit();
// Zeroes the key arrays and opens the joystick.
void KeyInit();
// Opens joystick 0; 1 on success, 0 when the subsystem cannot start.
int initPAD();
// Closes the joystick if it is open.
void closePAD();
// Takes one input sample; called last in every draw step.
void KeyInput();
// 1 when code went down in the last sample; codes outside 0..19 never do.
int IsPushKey(int code);
// 1 while code is held at the last sample.
int IsPressKey(int code);
// The confirm and cancel keys of this program.
int IsPushOKKey();
int IsPushCancelKey();
// Takes one event, waits out the rest of the 16 ms frame and advances the
// play-time clock.
void FPSWait();
// Quit request and volume keys; 0 when the program is to quit, else 1.
int system_keys();
// Applies volume v (0 to 128) to music and effects; always 0.
int Set_Volume(int v);

// ---------------------------------------------------------------------------
// The settings-and-records record and the save files (function_save.cpp)

inline constexpr int GAMEFLAG_MAX = 1024;  // words of each record
extern int gameflag[GAMEFLAG_MAX];
extern int gameflag2[GAMEFLAG_MAX];
extern int g_DebugDisp;
extern int g_DebugStageProduction;

enum GameFlagIndex {
    GF_KEY_UP = 0,
    GF_KEY_DOWN = 1,
    GF_KEY_LEFT = 2,
    GF_KEY_RIGHT = 3,
    GF_KEY_MAIN = 4,
    GF_KEY_SUB = 5,
    GF_KEY_SPARE1 = 6,
    GF_KEY_SPARE2 = 7,
    GF_KEY_SPARE3 = 8,
    GF_KEY_SPARE4 = 9,
    GF_KEY_SPARE5 = 10,
    GF_KEY_SPARE6 = 11,
    GF_LEAVE_CODE = 40,
    GF_VOLUME = 60,
    GF_SCREEN_ZOOM = 61,
    GF_BG_SCROLL = 67,
    GF_NEW_GAME = 70,
    GF_STAGE_OVER = 71,
    GF_ENDING_OPEN = 100,
    GF_PLAY_FRAMES = 107,
    GF_PLAY_SECONDS = 108,
    GF_PLAY_MINUTES = 109,
    GF_PLAY_HOURS = 110,
    GF_RESERVED_111 = 111,
    GF_RESERVED_112 = 112,
    GF_RESERVED_113 = 113,
    GF_STAGE_NO = 120,
    GF_RESERVED_121 = 121,
    GF_RESERVED_122 = 122,
    GF_RESUME_STAGE = 123,
    GF_RESERVED_124 = 124,
    GF_REPLAY_KIND = 125,
    GF_STAGE_SET = 126,
    GF_TIME_RECORD = 127,
    GF_MAP_VIEW = 128,
    GF_FROM_SELECT = 129,
    GF_MINIMAP = 132,
    GF_LEVEL = 133,
    GF_LAST_CLEAR_TIME = 135,
    GF_TIMEOUT_COUNT = 136,
    GF_RESERVED_TIME = 137,
    GF_RESERVED_COUNT = 138,
    // Per-stage tables: stage n (1..50) of set s at base + 50 * s + n.
    GF_BEST_TIME = 200,
    GF_BEST_VALUE = 300,
    GF_STAGE_MARK = 400,
};

// Sets all of gameflag to zero.
void ResetGameFlag();
// Reads up to 4096 bytes of path into gameflag; words past a short file keep
// their contents. 0, or -1 when the file cannot be opened.
int LoadGameFlag(const char *path);
// Writes all of gameflag to path; 0, or -1 when it cannot be written.
int SaveGameFlag(const char *path);
void ResetGameFlag2();
int SaveGameFlag2(const char *path);
// Writes n bytes of buffer to path; 0, or -1 when it cannot be written.
int SaveFile(const char *path, const void *buffer, int n);
// The file image of count words: 4 * count bytes, each word signed 32-bit
// little-endian, whatever the host's byte order.
void PackWords(const int *words, int count, unsigned char *bytes);
// The number after "key=" on the first line of the text file that mentions
// key; 0 when there is none.
int GetConfig(const char *path, const char *key);
// Loads "save/config" over the defaults, forces two fields, reads debug.txt.
void main_init_config();
