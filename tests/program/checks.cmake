# checks.cmake - what the runs of our shipped programs under pad_seam check,
# shared by run_gp2x.cmake and run_desktop.cmake. ASSETS is the run tree the
# program read, OUT the folder of its trace and saved frames; failures
# collects what went wrong.

# A program built with AddressSanitizer wants its runtime loaded first; the
# preloaded seam comes before it, which is harmless.
set(PAD_ASAN_OPTIONS "verify_asan_link_order=0")
if(DEFINED ENV{ASAN_OPTIONS} AND NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
  set(PAD_ASAN_OPTIONS "$ENV{ASAN_OPTIONS}:${PAD_ASAN_OPTIONS}")
endif()

# require(SCRIPT VAR...): stops SCRIPT unless every VAR was given (-DVAR=...).
function(require script)
  foreach(var IN LISTS ARGN)
    if(NOT ${var})
      message(FATAL_ERROR "${script}: ${var} is not set")
    endif()
  endforeach()
endfunction()

# check(MESSAGE CONDITION...): notes MESSAGE unless the condition holds.
function(check message)
  if(NOT (${ARGN}))
    set(failures ${failures} "${message}" PARENT_SCOPE)
  endif()
endfunction()

# Little-endian signed 32-bit word `index` of a file (non-negative values).
function(read_word file index result)
  math(EXPR offset "${index} * 4")
  file(READ "${file}" hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

# The pixels of a 320 by 240 8-bit BMP, the top `rows` rows (stored last),
# and its palette without the unused fourth byte of each entry.
function(read_bmp file rows pixels palette)
  file(READ "${file}" hex OFFSET 10 LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR start "0x${hex} + (240 - ${rows}) * 320")
  math(EXPR length "${rows} * 320")
  file(READ "${file}" data OFFSET ${start} LIMIT ${length} HEX)
  file(READ "${file}" colours OFFSET 54 LIMIT 1024 HEX)
  string(REGEX REPLACE "(......).." "\\1" colours "${colours}")
  set(${pixels} "${data}" PARENT_SCOPE)
  set(${palette} "${colours}" PARENT_SCOPE)
endfunction()

# check_shots("FRAME:PICTURE:ROWS" ...): each saved frame shows the top ROWS
# rows of the picture, in the game's palette.
function(check_shots)
  read_bmp("${ASSETS}/image/color.bmp" 0 unused game_palette)
  foreach(item IN LISTS ARGN)
    string(REPLACE ":" ";" shot "${item}")
    list(GET shot 0 frame)
    list(GET shot 1 picture)
    list(GET shot 2 rows)
    if(NOT EXISTS "${OUT}/frame-${frame}.bmp")
      list(APPEND failures "frame ${frame} was not presented")
      continue()
    endif()
    read_bmp("${OUT}/frame-${frame}.bmp" ${rows} shown shown_palette)
    read_bmp("${ASSETS}/${picture}" ${rows} expected unused)
    check("frame ${frame} does not show ${picture}" shown STREQUAL expected)
    check("frame ${frame} is not in the game's palette" shown_palette STREQUAL game_palette)
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# check_play_clock(CONFIG PRESENTED): the settings' play-time clock (words
# 107 to 109) counted every presented frame.
function(check_play_clock config presented)
  read_word("${config}" 107 clock_frames)
  read_word("${config}" 108 clock_seconds)
  read_word("${config}" 109 clock_minutes)
  math(EXPR clock "${clock_frames} + 60 * ${clock_seconds} + 3600 * ${clock_minutes}")
  check("the play-time clock counted ${clock} frames of ${presented}" clock EQUAL presented)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# check_resume_files(): a game was started, so the stage left its two resume
# files in OUT/tree/save, 4096 bytes each.
function(check_resume_files)
  foreach(name work.sav item_wk.sav)
    if(EXISTS "${OUT}/tree/save/${name}")
      file(SIZE "${OUT}/tree/save/${name}" size)
      check("save/${name} holds ${size} bytes" size EQUAL 4096)
    else()
      list(APPEND failures "no save/${name} written: no game was started")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# check_saves_synced(): each of the three files every run writes was put in
# place from its temporary file, and every file put in place anywhere was
# synced whole before (pad_seam's "replace FROM TO STATE" lines).
function(check_saves_synced)
  foreach(name config work.sav item_wk.sav)
    check("save/${name} was not put in place from save/${name}.tmp"
      trace MATCHES "\nreplace save/${name}\\.tmp save/${name} ")
  endforeach()
  string(REGEX MATCHALL "\nreplace [^\n]+" replaced "\n${trace}")
  foreach(line IN LISTS replaced)
    string(STRIP "${line}" line)
    check("not synced before it took the old file's place: ${line}" line MATCHES " synced$")
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# report(WHO PRESENTED): stops with every failure noted, or says the run was
# as expected.
function(report who presented)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "${who}, run from ${OUT}:\n  ${text}")
  endif()
  message(STATUS "${presented} frames, status 0, files and pictures as expected")
endfunction()

# run_with_pad(ENV...): runs GAME (through EMULATOR, if any) in OUT/tree with
# pad_seam preloaded, SDL's dummy drivers, the button script `script`, the
# shots LOGO_SHOT and TITLE_SHOT and the further environment given; then
# starts `failures` with its exit status and reads its trace, leaving
# `trace`, `presented` (frames shown) and `last` (the last frame's number).
# The run may take PAD_TIMEOUT seconds (120 unless set).
macro(run_with_pad)
  if(NOT PAD_TIMEOUT)
    set(PAD_TIMEOUT 120)
  endif()
  # The loader splits LD_PRELOAD at spaces and colons: a pad library whose
  # path has one is preloaded from a copy in a temporary folder whose path
  # has none, one for each run's folder, removed after the run.
  set(_pad_preload "${PAD}")
  if(PAD MATCHES "[ :]")
    string(SHA256 _pad_hash "${OUT}\n${PAD}")
    string(SUBSTRING "${_pad_hash}" 0 16 _pad_hash)
    get_filename_component(_pad_name "${PAD}" NAME)
    set(_pad_preload "/tmp/kovrin-pad-${_pad_hash}/${_pad_name}")
    configure_file("${PAD}" "${_pad_preload}" COPYONLY)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
      "ASAN_OPTIONS=${PAD_ASAN_OPTIONS}"
      "LD_PRELOAD=${_pad_preload}"
      "KOVRIN_PAD_SCRIPT=${script}"
      "KOVRIN_PAD_OUT=${OUT}"
      "KOVRIN_PAD_SHOTS=${LOGO_SHOT},${TITLE_SHOT}"
      ${ARGN}
      ${EMULATOR} "${GAME}"
    WORKING_DIRECTORY "${OUT}/tree"
    RESULT_VARIABLE status
    TIMEOUT ${PAD_TIMEOUT})
  if(NOT _pad_preload STREQUAL PAD)
    get_filename_component(_pad_dir "${_pad_preload}" DIRECTORY)
    file(REMOVE_RECURSE "${_pad_dir}")
  endif()
  set(failures "")
  check("exit status ${status}, not 0" status STREQUAL "0")
  set(trace "")
  if(EXISTS "${OUT}/trace.txt")
    file(READ "${OUT}/trace.txt" trace)
  endif()
  check("the joystick was not opened at start-up" trace MATCHES "^joystick open\n")
  string(REGEX MATCHALL "\nframe [0-9]+ " frames "\n${trace}")
  list(LENGTH frames presented)
  math(EXPR last "${presented} - 1")
endmacro()
