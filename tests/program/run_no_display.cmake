# run_no_display.cmake - the real desktop program started where it cannot
# show its screen, as from a session without a desktop: with no display at
# all, and with DISPLAY naming one that nobody serves. SDL then falls back
# to a video driver that shows nothing, which the program must refuse: it
# ends by itself, at once, with status 1 and "Couldn't set video mode: ..."
# on standard error. Asked for X by name (SDL_VIDEODRIVER=x11), SDL itself
# fails to start, and the program ends with status 1 and says nothing.
# Each run has TIMEOUT seconds, only so that a program that plays on unseen
# is stopped and reported.
#
#   cmake -DGAME=... -DASSETS=... -DOUT=... [-DEMULATOR=...] [-DTIMEOUT=...] -P run_no_display.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_no_display GAME ASSETS OUT)
if(NOT TIMEOUT)
  set(TIMEOUT 60)
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/tree/save" "${OUT}/tree/replay/0" "${OUT}/runtime")
file(COPY "${ASSETS}/image" "${ASSETS}/sound" DESTINATION "${OUT}/tree")

# A display number that no X server of this machine serves (none has its
# socket or its lock file).
set(dead "")
foreach(n RANGE 600 699)
  if(NOT EXISTS "/tmp/.X11-unix/X${n}" AND NOT EXISTS "/tmp/.X${n}-lock")
    set(dead ":${n}")
    break()
  endif()
endforeach()
require(run_no_display dead)

# CASE: what stands in for a display. The runtime folder is empty, so no
# Wayland compositor of the machine's is found either.
set(failures "")
foreach(case "no display" "dead display" "dead display, X asked for")
  if(case STREQUAL "no display")
    set(env --unset=DISPLAY --unset=SDL_VIDEODRIVER)
  elseif(case STREQUAL "dead display")
    set(env "DISPLAY=${dead}" --unset=SDL_VIDEODRIVER)
  else()
    set(env "DISPLAY=${dead}" SDL_VIDEODRIVER=x11)
  endif()
  string(TIMESTAMP start "%s")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} --unset=WAYLAND_DISPLAY
      "XDG_RUNTIME_DIR=${OUT}/runtime" SDL_AUDIODRIVER=dummy
      ${EMULATOR} "${GAME}"
    WORKING_DIRECTORY "${OUT}/tree"
    RESULT_VARIABLE status
    ERROR_VARIABLE err
    OUTPUT_VARIABLE out
    TIMEOUT ${TIMEOUT})
  string(TIMESTAMP end "%s")
  math(EXPR took "${end} - ${start}")
  check("${case}: exit status '${status}', not 1" status STREQUAL "1")
  string(REGEX MATCHALL "(^|\n)Couldn't set video mode: [^\n]+\n" said "${err}")
  list(LENGTH said lines)
  if(case MATCHES "X asked for")
    string(LENGTH "${err}" said_length)
    check("${case}: SDL did not start, yet the program said: ${err}" said_length EQUAL 0)
  else()
    check("${case}: not once \"Couldn't set video mode: ...\" on standard error, which holds: ${err}"
      lines EQUAL 1)
  endif()
  check("${case}: the program wrote its settings: it played" NOT EXISTS "${OUT}/tree/save/config")
  string(STRIP "${err}" shown)
  message(STATUS "${case}: status ${status} after ${took} s: ${shown}")
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the desktop program without a display, run from ${OUT}:\n  ${text}")
endif()
