# drawing.cmake - the drawing backends of the platform layer and the build's
# choice between them. Each backend is one folder, src/platform/<name>/;
# what every backend shares (numbers, halt) is src/platform/function_draw.cpp.
#
#   sdl   SDL's 8-bit surfaces, its blits and SDL_gfx's zoom: the desktop
#         and handheld programs.
#   soft  the game's own 8-bit pictures; SDL only gets finished frames. The
#         browser build draws this way (its SDL has no palettised surfaces),
#         and so does the Windows build (it has no SDL_gfx),
#         and a native variant of the game library lets the tests compare
#         its frames with the first backend's.
#
# A new backend is a new folder and a name in this list.
set(KOVRIN_DRAWING_CHOICES sdl soft)

if(EMSCRIPTEN OR WIN32)
  set(KOVRIN_DRAWING soft CACHE STRING "Drawing backend of the programs: sdl or soft")
else()
  set(KOVRIN_DRAWING sdl CACHE STRING "Drawing backend of the programs: sdl or soft")
endif()
set_property(CACHE KOVRIN_DRAWING PROPERTY STRINGS ${KOVRIN_DRAWING_CHOICES})

# Stops the configure step on a backend that does not exist.
function(kovrin_check_drawing choice)
  if(NOT choice IN_LIST KOVRIN_DRAWING_CHOICES)
    message(FATAL_ERROR "No drawing backend '${choice}'; there are: ${KOVRIN_DRAWING_CHOICES}")
  endif()
endfunction()
kovrin_check_drawing(${KOVRIN_DRAWING})

# The sources a game library needs for the given backend: its folder. The
# SDL backend's straightforward colour key (video_keying_plain.cpp) is only
# the frame comparison's reference (tests/frames); the programs draw with
# video_keying.cpp.
function(kovrin_drawing_sources out choice)
  kovrin_check_drawing(${choice})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/${choice}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/video_keying_plain\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The pixel routines of the soft backend alone, for their tests against
# SDL's.
add_library(kovrin_soft_draw STATIC ${CMAKE_SOURCE_DIR}/src/platform/soft/soft_draw.cpp)
target_include_directories(kovrin_soft_draw PUBLIC ${CMAKE_SOURCE_DIR}/src)
