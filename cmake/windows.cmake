# windows.cmake - the desktop program for 64-bit Windows, picked by
# cmake/mingw-w64.cmake (scripts/build-windows): the same game library as on
# Linux, drawn by the soft backend, on SDL 1.2 and SDL_mixer 1.2 built for
# Windows (scripts/windows-libs), with the machine's seam from
# src/platform/windows/.
#
# Targets: kovrin (kovrin.exe, no console window) and, with
# KOVRIN_BUILD_TESTS, the tests that run under Wine (tests/windows/).
if(NOT KOVRIN_DRAWING STREQUAL "soft")
  message(FATAL_ERROR "The Windows build draws with the soft backend only, not '${KOVRIN_DRAWING}'")
endif()
if(NOT KOVRIN_MACHINE STREQUAL "windows")
  message(FATAL_ERROR "The Windows build runs on the windows machine only, not '${KOVRIN_MACHINE}'")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl SDL_mixer)

kovrin_drawing_sources(drawing soft)
add_library(kovrin_game STATIC ${GAME_SOURCES} ${drawing})
target_include_directories(kovrin_game PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kovrin_game PUBLIC PkgConfig::SDL)

# The machine's seam. The calls that open, colour and present the screen
# are wrapped for the enlarged window (kovrin_window_scaling of
# cmake/machine.cmake), in every program that links the seam.
add_library(kovrin_sys STATIC ${KOVRIN_MACHINE_SOURCES})
target_include_directories(kovrin_sys PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kovrin_sys PUBLIC PkgConfig::SDL)
kovrin_window_scaling(kovrin_sys INTERFACE)

# SDL's entry (libSDLmain's WinMain, after libmingw32) calls the game's
# SDL_main; -mwindows: no console window.
find_library(KOVRIN_SDLMAIN SDLmain REQUIRED)
add_executable(kovrin WIN32 src/shell/main.cpp)
target_link_libraries(kovrin PRIVATE mingw32 ${KOVRIN_SDLMAIN} kovrin_game kovrin_sys -mwindows)

option(KOVRIN_BUILD_TESTS "Build the tests that run under Wine" ON)
if(KOVRIN_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
