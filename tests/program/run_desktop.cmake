# run_desktop.cmake - plays the real desktop program once, headless, with a
# joystick scripted through pad_seam (button 0 is Z), and checks what it did
# from outside: it starts, shows the logo and the title, starts a game, takes
# some swings, quits when the window is closed (pad_seam's KOVRIN_PAD_QUIT)
# with status 0 and writes its files.
#
#   cmake -DGAME=... -DPAD=... -DASSETS=... -DOUT=... [-DEMULATOR=...] -P run_desktop.cmake
#
# ASSETS needs only image/ and sound/ (an installed game's data folder will
# do); the run tree is made in OUT/tree as the launcher makes a player's
# folder. OUT keeps it and trace.txt afterwards, so that runs of two builds,
# on two machines, can be compared frame by frame (scripts/test-release does).
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_desktop GAME PAD ASSETS OUT)

set(LOGO_SHOT 10)     # the logo shows for 182 frames
set(TITLE_SHOT 200)   # then the title
set(CONFIRM 230)      # button 0 on the title: a new game
set(SWINGS 330 332 395 455 456 540 600 661)
set(QUIT 700)         # the window closed
set(script "${CONFIRM}:0")
foreach(f IN LISTS SWINGS)
  string(APPEND script " ${f}:0")
endforeach()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/tree/save" "${OUT}/tree/replay/0")
file(COPY "${ASSETS}/image" "${ASSETS}/sound" DESTINATION "${OUT}/tree")

run_with_pad("KOVRIN_PAD_QUIT=${QUIT}")
check("no audio device opened" trace MATCHES "\naudio [0-9]+ 0x[0-9a-f]+ [12] [0-9]+ open\n")
# The close request polled at the end of frame QUIT - 1 ends the program
# there, and shutdown closes the joystick.
math(EXPR want_last "${QUIT} - 1")
check("the last frame was ${last}, but closing the window at ${QUIT} should have ended it at ${want_last}"
  last EQUAL want_last)
check("the joystick was not closed at the end" trace MATCHES "\njoystick close\n$")
check_shots("${LOGO_SHOT}:image/a_logo.bmp:240" "${TITLE_SHOT}:image/title/title1.bmp:180")

# The settings with the play-time clock that counted every frame, and the
# two resume files of the game that was started.
set(config "${OUT}/tree/save/config")
if(EXISTS "${config}")
  file(SIZE "${config}" size)
  check("save/config holds ${size} bytes" size EQUAL 4096)
  check_play_clock("${config}" ${presented})
else()
  list(APPEND failures "no save/config written")
endif()
check_resume_files()
check_saves_synced()
report("the desktop program" ${presented})
