# drawing.cmake - the drawing backends of the platform layer, each in files
# of its own, and the build's choice between them. What every backend shares
# is in src/platform/function_draw.cpp.
#
#   sdl   SDL's 8-bit surfaces, its blits and SDL_gfx's zoom
#         (src/platform/function_video.cpp, video_keying.cpp): the desktop
#         and handheld programs.
#   soft  the game's own 8-bit pictures; SDL only gets finished frames. The
#         browser build draws this way (its SDL has no palettised surfaces),
#         and a native variant of the game library lets the tests compare
#         its frames with the first backend's (src/platform/soft/).
#
# Included after GAME_SOURCES is globbed: the backends' files leave the list
# and come back only through kovrin_drawing_sources().
set(KOVRIN_DRAWING_CHOICES sdl soft)
set(KOVRIN_DRAWING_SOURCES_sdl
  ${CMAKE_SOURCE_DIR}/src/platform/function_video.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/video_keying.cpp)
set(KOVRIN_DRAWING_SOURCES_soft
  ${CMAKE_SOURCE_DIR}/src/platform/soft/video_soft.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/soft/soft_draw.cpp)

if(EMSCRIPTEN)
  set(KOVRIN_DRAWING soft CACHE STRING "Drawing backend of the programs: sdl or soft")
else()
  set(KOVRIN_DRAWING sdl CACHE STRING "Drawing backend of the programs: sdl or soft")
endif()
set_property(CACHE KOVRIN_DRAWING PROPERTY STRINGS ${KOVRIN_DRAWING_CHOICES})

list(FILTER GAME_SOURCES EXCLUDE REGEX "/src/platform/(sdl|soft|web)/")
# The SDL drawing's straightforward colour key is only the frame
# comparison's reference (tests/frames); the programs draw with
# video_keying.cpp.
list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/video_keying_plain.cpp)
foreach(choice IN LISTS KOVRIN_DRAWING_CHOICES)
  list(REMOVE_ITEM GAME_SOURCES ${KOVRIN_DRAWING_SOURCES_${choice}})
endforeach()

# Stops the configure step on a backend that does not exist.
function(kovrin_check_drawing choice)
  if(NOT choice IN_LIST KOVRIN_DRAWING_CHOICES)
    message(FATAL_ERROR "No drawing backend '${choice}'; there are: ${KOVRIN_DRAWING_CHOICES}")
  endif()
endfunction()
kovrin_check_drawing(${KOVRIN_DRAWING})

# The sources a game library needs for the given backend.
function(kovrin_drawing_sources out choice)
  kovrin_check_drawing(${choice})
  set(${out} ${KOVRIN_DRAWING_SOURCES_${choice}} PARENT_SCOPE)
endfunction()

# The pixel routines of the soft backend alone, for their tests against
# SDL's.
add_library(kovrin_soft_draw STATIC ${CMAKE_SOURCE_DIR}/src/platform/soft/soft_draw.cpp)
target_include_directories(kovrin_soft_draw PUBLIC ${CMAKE_SOURCE_DIR}/src)
