// A stand-in for emscripten's header, so that the page's own C++ (here its
// music decoder, src/platform/web/music_web.cpp) builds and is tested
// natively: what it takes from the header marks functions the page calls.
#pragma once
#define EMSCRIPTEN_KEEPALIVE
