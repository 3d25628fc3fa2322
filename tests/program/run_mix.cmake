# run_mix.cmake - plays one whole game on the real desktop program, with its
# sound written to a file by SDL's disk audio driver (exactly what the mixer
# mixed, at the game's default volume), and checks that the mix never
# reaches full scale: a sum that goes past it is clipped, and heard as a
# crackle. The scripted player moves the title's cursor, starts a game,
# answers every cue, mostly at once (the perfect chop), sometimes late (the
# plain chop), swings on a cue in the last frames of play, so that the end
# sounds over the cue and the chop, and leaves the results for the title.
#
#   cmake -DGAME=... -DPAD=... -DLEVELS=... -DASSETS=... -DOUT=... -P run_mix.cmake
#
# LEVELS is mix_levels, which reads the recording.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_mix GAME PAD LEVELS ASSETS OUT)

# The effects by slot, as the game loads them.
set(SE_END 0)
set(SE_HIT 1)
set(SE_PERFECT 2)
set(SE_CUE 3)
set(SE_SELECT 5)

set(LOGO_SHOT 10)
set(TITLE_SHOT 200)
# The title: the cursor left (onto "quit") and right again, then a new game.
set(script "205:L 215:R 230:0")
# A button scripted for frame k is read in frame k + 1; the first push of a
# play comes before any cue (a miss). Each push restarts the wait: the next
# cue sounds 121 frames after the frame that read it, and a push read J
# frames after a cue frame is a perfect chop for J up to 9, a chop for J up
# to 59. The delays follow DELAYS, except where another would keep the last
# cue from sounding in frame LATE.
set(FIRST_PUSH 260)
set(END_FRAME 3833)     # the frame the play ends in
set(LATE 3825)          # the last cue, a perfect chop on it
set(DELAYS 2 0 5 9 20 1 3 40 4 7)
set(RESULTS_OK 3910)    # OK on the results, after its guard frames
set(QUIT 3960)          # the window closed, back on the title

# reachable(CUE RESULT): whether LATE can still be the frame of a cue, the
# chops after CUE each coming 0 to 59 frames after their cue.
function(reachable cue result)
  set(steps 0)
  set(${result} FALSE PARENT_SCOPE)
  while(NOT cue GREATER LATE)
    math(EXPR latest "${cue} + 59 * ${steps}")
    if(NOT latest LESS LATE)
      set(${result} TRUE PARENT_SCOPE)
      break()
    endif()
    math(EXPR cue "${cue} + 121")
    math(EXPR steps "${steps} + 1")
  endwhile()
endfunction()

string(APPEND script " ${FIRST_PUSH}:0")
math(EXPR cue "${FIRST_PUSH} + 122")
set(expected "")        # "CUE:J" for every cue answered
set(n 0)
set(more TRUE)
while(more)
  if(cue EQUAL LATE)
    set(delay 2)
    set(more FALSE)
  else()
    list(LENGTH DELAYS count)
    math(EXPR at "${n} % ${count}")
    list(GET DELAYS ${at} delay)
    math(EXPR next "${cue} + ${delay} + 121")
    reachable(${next} ok)
    if(NOT ok)
      foreach(other RANGE 59)
        math(EXPR next "${cue} + ${other} + 121")
        reachable(${next} ok)
        if(ok)
          set(delay ${other})
          break()
        endif()
      endforeach()
    endif()
    if(NOT ok)
      message(FATAL_ERROR "run_mix: no cue can sound in frame ${LATE}")
    endif()
  endif()
  math(EXPR push "${cue} + ${delay} - 1")
  string(APPEND script " ${push}:0")
  list(APPEND expected "${cue}:${delay}")
  math(EXPR cue "${push} + 122")
  math(EXPR n "${n} + 1")
endwhile()
string(APPEND script " ${RESULTS_OK}:0")

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/tree/save" "${OUT}/tree/replay/0")
file(COPY "${ASSETS}/image" "${ASSETS}/sound" DESTINATION "${OUT}/tree")

set(PAD_TIMEOUT 300)  # a whole play: about 4000 frames of 16 ms
run_with_pad("KOVRIN_PAD_QUIT=${QUIT}" SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=${OUT}/mix.raw")
check("the audio device was not opened as the desktop asks (44100 Hz, 16-bit, stereo, 4096 frames)"
  trace MATCHES "\naudio 44100 0x8010 2 4096 open\n")

check_shots("${LOGO_SHOT}:image/a_logo.bmp:240" "${TITLE_SHOT}:image/title/title1.bmp:180")

# The play went as scripted: every cue answered by its chop, the end of
# play sounding after the last one.
string(REGEX MATCHALL "effect [0-9-]+ frame [0-9]+" played "${trace}")
set(cues "")
foreach(line IN LISTS played)
  string(REGEX MATCH "effect ([0-9-]+) frame ([0-9]+)" unused "${line}")
  set(slot ${CMAKE_MATCH_1})
  set(at ${CMAKE_MATCH_2})
  if(slot EQUAL SE_CUE)
    set(cue ${at})
  elseif(slot EQUAL SE_PERFECT OR slot EQUAL SE_HIT)
    math(EXPR delay "${at} - ${cue}")
    list(APPEND cues "${cue}:${delay}")
  elseif(slot EQUAL SE_END)
    set(end ${at})
  endif()
endforeach()
if(NOT cues STREQUAL expected)
  list(JOIN cues " " cues)
  list(JOIN expected " " expected)
  list(APPEND failures "the cues and chops (CUE:FRAMES AFTER) were not as scripted:\n    played   ${cues}\n    expected ${expected}")
endif()
check("the play did not end in frame ${END_FRAME} (the end sounded in frame ${end})" end EQUAL END_FRAME)
foreach(move 206 216)
  check("the title's cursor made no sound in frame ${move}" trace MATCHES "\neffect ${SE_SELECT} frame ${move}\n")
endforeach()

# The mix itself: never full scale, and not silent either.
if(EXISTS "${OUT}/mix.raw")
  execute_process(COMMAND ${LEVELS} "${OUT}/mix.raw" OUTPUT_VARIABLE levels RESULT_VARIABLE status)
  if(status EQUAL 0 AND levels MATCHES "^samples ([0-9]+) peak ([0-9]+) full ([0-9]+)")
    set(samples ${CMAKE_MATCH_1})
    set(peak ${CMAKE_MATCH_2})
    set(full ${CMAKE_MATCH_3})
    math(EXPR seconds "${samples} / 88200")
    math(EXPR permille "${peak} * 1000 / 32768")
    message(STATUS "the mix: ${seconds} s, peak ${permille}/1000 of full scale, ${full} samples at full scale")
    # The disk driver paces itself, a buffer for each 93 ms it sleeps, and
    # so writes less than the game's time on a busy machine; every effect
    # is still mixed from the buffer after the one it started in.
    check("the recording holds ${seconds} s, less than half the game" seconds GREATER_EQUAL 32)
    check("the recording is silent (peak ${peak})" peak GREATER 1000)
    check("${full} samples of the mix are at full scale: the sum was clipped" full EQUAL 0)
  else()
    list(APPEND failures "mix_levels (${LEVELS}) failed on the recording: status ${status}, output '${levels}'")
  endif()
else()
  list(APPEND failures "nothing recorded: no ${OUT}/mix.raw")
endif()
report("the desktop program's mix" ${presented})
