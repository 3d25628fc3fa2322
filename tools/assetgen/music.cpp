#include "music.h"
StereoTrack renderMusic(int) { return {}; }
