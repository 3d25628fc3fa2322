# machine.cmake - the machine the game runs on: the seam of
# src/platform/sys.h for one kind of machine, picked by the build. Each is
# one folder, src/platform/<name>/; src/platform/sys_joystick.cpp (SDL's
# joystick calls) goes with every machine whose pads SDL reads.
#
#   posix  the desktop and handheld programs on Linux: SDL and the C library
#   web    the browser, on emscripten's SDL (cmake/web.cmake)
#   windows  the desktop program on Windows (cmake/windows.cmake): its own
#          folder, saves flushed and replaced the Windows way, the window
#          enlarged
#
# A new machine is a new folder and a name in this list. The test build
# links neither: it has a scripted machine of its own (tests/support/).
set(KOVRIN_MACHINE_CHOICES posix web windows)

if(EMSCRIPTEN)
  set(KOVRIN_MACHINE web CACHE STRING "Machine seam of the programs: ${KOVRIN_MACHINE_CHOICES}")
elseif(WIN32)
  set(KOVRIN_MACHINE windows CACHE STRING "Machine seam of the programs: ${KOVRIN_MACHINE_CHOICES}")
else()
  set(KOVRIN_MACHINE posix CACHE STRING "Machine seam of the programs: ${KOVRIN_MACHINE_CHOICES}")
endif()
set_property(CACHE KOVRIN_MACHINE PROPERTY STRINGS ${KOVRIN_MACHINE_CHOICES})
if(NOT KOVRIN_MACHINE IN_LIST KOVRIN_MACHINE_CHOICES)
  message(FATAL_ERROR "No machine '${KOVRIN_MACHINE}'; there are: ${KOVRIN_MACHINE_CHOICES}")
endif()

file(GLOB KOVRIN_MACHINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/${KOVRIN_MACHINE}/*.cpp)
list(APPEND KOVRIN_MACHINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/sys_joystick.cpp)

# src/platform/window_scaling.cpp goes with every program on an SDL 1.2 that
# shows the screen at the size asked (the classic one: Windows, the portable
# Linux download): the calls that open, colour and present the screen are
# wrapped at link time, and the program shows its screen enlarged itself.
# SCOPE: PRIVATE for the program itself, INTERFACE for a library whose every
# program is to be wrapped.
function(kovrin_window_scaling target scope)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/window_scaling.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/dist)
  foreach(call SDL_SetVideoMode SDL_Flip SDL_SetPalette SDL_SetColors)
    target_link_options(${target} ${scope} "-Wl,--wrap=${call}")
  endforeach()
endfunction()
