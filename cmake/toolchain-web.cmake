# toolchain-web.cmake - the browser build: the desktop program compiled to
# WebAssembly by Debian's emscripten (scripts/build-web uses it):
#
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-web.cmake
set(KOVRIN_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
include(${KOVRIN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's JavaScript optimiser, run when linking, finds the node
# modules Debian installs only through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
