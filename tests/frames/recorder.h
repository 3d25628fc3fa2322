// recorder.h - the frame recorder's machine (recorder_sys.cpp): the seam of
// sys.h on a virtual clock, input held frame by frame as a script asks, and
// every presented frame written to the frame stream. Built once per variant
// of the game library (see CMakeLists.txt).
#pragma once

#include <cstdio>

// The player's controls, each pressed as the program being recorded expects
// it (keyboard on the desktop, the handheld's buttons on the handheld).
enum Control { CTL_MAIN, CTL_CONFIRM, CTL_CANCEL, CTL_LEFT, CTL_RIGHT, CTL_QUIT, CTL_COUNT };

// Holds the control during the next frame only.
void HoldNext(Control control);

// A script's planner: called at the end of every frame, once it has been
// presented and recorded, with that frame's number; it chooses the input of
// the next frame with HoldNext.
using Planner = void (*)(int frame);
void SetPlanner(Planner planner);
// A game that runs past this many frames has stopped following its script
// (a menu that no longer answers, say): the recorder then says so and ends
// at once with status 1, instead of playing on until a time-out.
void SetFrameLimit(int frames);

// Frames go to this stream from the first one on.
void RecordTo(FILE *stream);
// Writes the frame the screen presented last. The game's frames are written
// as it polls for their event; scripts that draw by themselves call this
// after halt().
void RecordFrame();
int FramesRecorded();
// False once a frame could not be written.
bool RecordingOk();
