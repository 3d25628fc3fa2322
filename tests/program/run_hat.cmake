# run_hat.cmake - plays the real desktop program once, headless, steering
# its title menu with the hat of the joystick pad_seam stands in for (no
# axes, one hat), the way most pads report their direction buttons: right
# (stage select), left, left again (quit), then button 0 confirms. The
# program must end there, with status 0, its settings written and no game
# started. A hat the program never reads leaves "new game" chosen; one read
# the wrong way round ends on "stage select".
#
#   cmake -DGAME=... -DPAD=... -DASSETS=... -DOUT=... [-DEMULATOR=...] -P run_hat.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_hat GAME PAD ASSETS OUT)

set(LOGO_SHOT 10)     # the logo shows for 182 frames
set(TITLE_SHOT 200)   # then the title, "new game" underlined
set(CONFIRM 250)      # button 0: the entry the hat moved to
set(STOP 400)         # the window closed, should the menu not have quit
set(script "230:R 236:L 242:L ${CONFIRM}:0")

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/tree/save" "${OUT}/tree/replay/0")
file(COPY "${ASSETS}/image" "${ASSETS}/sound" DESTINATION "${OUT}/tree")

run_with_pad("KOVRIN_PAD_QUIT=${STOP}")
# Confirm sampled in frame CONFIRM acts in the next one, the title's last.
math(EXPR want_last "${CONFIRM} + 1")
check("the last frame was ${last}: the hat did not move the menu to quit, confirmed in frame ${CONFIRM}"
  last EQUAL want_last)
check("the joystick was not closed at the end" trace MATCHES "\njoystick close\n$")
check_shots("${LOGO_SHOT}:image/a_logo.bmp:240" "${TITLE_SHOT}:image/title/title1.bmp:180")
check("save/config not written at exit" EXISTS "${OUT}/tree/save/config")
foreach(name work.sav item_wk.sav)
  check("save/${name} written: a game was started" NOT EXISTS "${OUT}/tree/save/${name}")
endforeach()
report("the desktop program steered by the hat" ${presented})
