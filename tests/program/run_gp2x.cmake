# run_gp2x.cmake - plays the real handheld program once, headless, with its
# buttons scripted through pad_seam, and checks what it did from outside:
# it starts, opens its audio device as the handheld does, shows the logo and
# the title, starts a game, takes some swings, quits on START+L+R with
# status 0, writes its files with the handheld's defaults and tries to hand
# over to the console's menu.
#
#   cmake -DGAME=... -DPAD=... -DASSETS=... -DOUT=... [-DEMULATOR=...] -P run_gp2x.cmake
#
# OUT keeps the run tree and trace.txt afterwards, so that runs on two
# machines can be compared frame by frame (scripts/test-arm does).

# Buttons: 8 START, 10 L, 11 R, 13 B (confirm and the swing).
set(LOGO_SHOT 10)     # the logo shows for 182 frames
set(TITLE_SHOT 200)   # then the title
set(CONFIRM 230)      # B on the title: a new game
set(SWINGS 330 332 395 455 456 540 600 661)
set(CHORD 700)        # START+L+R, held from here on
math(EXPR chord_end "${CHORD} + 30")
set(script "${CONFIRM}:13 ${CHORD}-${chord_end}:8,10,11")
foreach(f IN LISTS SWINGS)
  string(APPEND script " ${f}:13")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_gp2x GAME PAD ASSETS OUT)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(COPY "${ASSETS}/" DESTINATION "${OUT}/tree")
file(REMOVE "${OUT}/tree/save/config" "${OUT}/tree/save/work.sav" "${OUT}/tree/save/item_wk.sav")

run_with_pad()

# The device the handheld asks for: 44100 Hz, signed 16-bit little-endian,
# stereo, a 128-frame buffer; the dummy driver grants it.
check("no audio device opened as the handheld asks" trace MATCHES "\naudio 44100 0x8010 2 128 open\n")
# The chord ends the program in the frame it is held.
check("the last frame was ${last}, but the chord in frame ${CHORD} should have ended it there" last EQUAL CHORD)
# Shutdown closes the joystick, then hands over to the menu.
check("no hand-over to the console's menu after the joystick was closed"
  trace MATCHES "\njoystick close\nexec /usr/gp2x/gp2xmenu /usr/gp2x/gp2xmenu\n$")

check_shots("${LOGO_SHOT}:image/a_logo.bmp:240" "${TITLE_SHOT}:image/title/title1.bmp:180")

# Files written at exit: the settings with the handheld's defaults (B the
# action key) and the play-time clock that counted every frame; the stage
# left its two resume files.
set(config "${OUT}/tree/save/config")
if(EXISTS "${config}")
  file(SIZE "${config}" size)
  check("save/config holds ${size} bytes" size EQUAL 4096)
  set(defaults 0 4 2 6 13 15 12 14 10 11 8 9)
  foreach(index RANGE 11)
    list(GET defaults ${index} want)
    read_word("${config}" ${index} got)
    check("save/config key word ${index} is ${got}, not ${want}" got EQUAL want)
  endforeach()
  foreach(pair "60;128" "100;1" "121;50")
    list(GET pair 0 index)
    list(GET pair 1 want)
    read_word("${config}" ${index} got)
    check("save/config word ${index} is ${got}, not ${want}" got EQUAL want)
  endforeach()
  check_play_clock("${config}" ${presented})
else()
  list(APPEND failures "no save/config written")
endif()
check_resume_files()
check_saves_synced()
report("the handheld program" ${presented})
