# web.cmake - the browser build, picked by cmake/toolchain-web.cmake: the
# desktop program from the same sources on emscripten's SDL 1.2, drawn by
# the soft backend, with the platform's browser side from src/platform/web/.
# The build folder then holds the whole page: index.html, kovrin.HASH.js,
# kovrin.HASH.wasm and kovrin.HASH.data (the run tree's pictures; HASH is
# the start of each file's SHA-256, cmake/web-names.cmake),
# kovrin-s-HASH.data (its sounds, one a file), the web app's manifest and
# icons, and the service worker sw.js that keeps them all for offline
# play. The program, the package and the page are made in stage/ under
# their plain names first.
if(NOT KOVRIN_DRAWING STREQUAL "soft")
  message(FATAL_ERROR "The browser build draws with the soft backend only, not '${KOVRIN_DRAWING}'")
endif()
set(WEB_SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)

# clang notes functions that only the handheld variant calls.
add_compile_options(-Wno-unneeded-internal-declaration)

kovrin_drawing_sources(drawing soft)
add_library(kovrin_game STATIC ${GAME_SOURCES} ${drawing})
target_include_directories(kovrin_game PUBLIC ${CMAKE_SOURCE_DIR}/src)

# The browser's pads come and go while the game runs: its own joystick seam
# (web/sys_web_pad.cpp) stands in for SDL's joystick calls.
list(REMOVE_ITEM KOVRIN_MACHINE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/sys_joystick.cpp)
add_executable(kovrin src/shell/main.cpp ${KOVRIN_MACHINE_SOURCES})
target_link_libraries(kovrin PRIVATE kovrin_game)

# The music is decoded by the page itself (web/music_web.cpp), with
# libvorbisfile built for WebAssembly by scripts/web-libs, whose prefix
# scripts/build-web hands over as KOVRIN_WEB_LIBS.
set(KOVRIN_WEB_LIBS "" CACHE PATH "scripts/web-libs' prefix: libogg and libvorbis for the browser")
if(NOT EXISTS "${KOVRIN_WEB_LIBS}/lib/libvorbisfile.a")
  message(FATAL_ERROR "KOVRIN_WEB_LIBS names no build of libvorbisfile: run scripts/build-web, which makes one with scripts/web-libs")
endif()
# Static archives, named whole: emscripten's toolchain looks for libraries in
# its own folders only.
target_include_directories(kovrin SYSTEM PRIVATE ${KOVRIN_WEB_LIBS}/include)
target_link_libraries(kovrin PRIVATE ${KOVRIN_WEB_LIBS}/lib/libvorbisfile.a
  ${KOVRIN_WEB_LIBS}/lib/libvorbis.a ${KOVRIN_WEB_LIBS}/lib/libogg.a)
# Their licences (Debian's copyright files) go with the page and its zip.
file(GLOB WEB_LIB_LICENCES ${KOVRIN_WEB_LIBS}/share/licences/*.txt)
file(COPY ${WEB_LIB_LICENCES} DESTINATION ${CMAKE_BINARY_DIR}/licences)
set(WEB_STAGE ${CMAKE_BINARY_DIR}/stage)
set_target_properties(kovrin PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_STAGE})

file(GLOB_RECURSE WEB_RUN_TREE CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/image/* ${CMAKE_SOURCE_DIR}/assets/sound/*)
set(WEB_SCRIPTS ${WEB_SOURCE_DIR}/library_kovrin.js ${WEB_SOURCE_DIR}/pre.js ${WEB_SOURCE_DIR}/package.js)
target_link_options(kovrin PRIVATE
  # The game keeps its own blocking frame loop: each wait inside it hands
  # the browser its turn and comes back.
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=kovrin_web_wait
  # The music decoder never waits: its calls (from the page, between
  # frames) and libvorbis' own need none of the unwinding's code, which
  # their calls through pointers would otherwise get.
  "-sASYNCIFY_REMOVE=kovrin_music_*,ov_*,vorbis_*,_vorbis_*,_get_*,_fetch_*,_bisect_forward_serialno,_initial_pcmoffset,_fseek64_wrap,_01inverse,mapping0_*,res0_*,res1_*,res2_*,floor0_*,floor1_*,noise_normalize"
  # The page starts the game on a click (browsers allow sound only after
  # one) and learns when it has quit.
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=callMain
  # (SHELL: splits at spaces; the paths are quoted, for folders with spaces.)
  "SHELL:--js-library \"${WEB_SOURCE_DIR}/library_kovrin.js\""
  "SHELL:--pre-js \"${WEB_SOURCE_DIR}/pre.js\""
  # The run tree's pictures and sounds come from kovrin.data (below);
  # save/ and replay/ are the browser's storage (pre.js).
  "SHELL:--pre-js \"${WEB_SOURCE_DIR}/package.js\"")
set_property(TARGET kovrin APPEND PROPERTY LINK_DEPENDS ${WEB_SCRIPTS})
# The data package: the run tree's pictures in name order, so every build
# of the same source makes the same page, in one piece (kovrin.data: a
# second piece would cost a round trip more, as its name comes with the
# first's list, and the pictures are small enough that finishing their
# download pauses the page for no more than a few milliseconds);
# package.js unpacks it a few files at a time while the page loads. The
# sounds are late files, one
# each, named after their content (kovrin-s-HASH.data, as
# web-package.cmake names them): the effects and the piece the title
# plays (sound/bgm/02.ogg) fetched once the page may start, so they are in
# by the time the logo has shown; any other piece of music the first time
# the game plays it.
set(WEB_PACKAGE_PIECES 1)
set(WEB_PACKAGE kovrin.data)
if(WEB_PACKAGE_PIECES GREATER 1)
  # The first piece's list names the others by their plain names, which
  # web-names.cmake does not give the page.
  message(FATAL_ERROR "The page's package is one piece: its other pieces would need names of their content")
endif()
file(GLOB_RECURSE WEB_SOUNDS ${CMAKE_SOURCE_DIR}/assets/sound/*)
# The late files' names follow the sounds' bytes: a changed sound
# configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEB_SOUNDS})
set(WEB_LATE)
set(WEB_EARLY)
foreach(sound IN LISTS WEB_SOUNDS)
  file(SHA256 ${sound} sum)
  string(SUBSTRING ${sum} 0 16 short)
  list(APPEND WEB_LATE kovrin-s-${short}.data)
  # The worker keeps these before it takes over (the package's -DEARLY).
  if(sound MATCHES "/assets/sound/se/" OR sound MATCHES "/assets/sound/bgm/02\\.ogg$")
    list(APPEND WEB_EARLY kovrin-s-${short}.data)
  endif()
endforeach()
list(REMOVE_DUPLICATES WEB_LATE)
list(REMOVE_DUPLICATES WEB_EARLY)
list(TRANSFORM WEB_PACKAGE PREPEND ${WEB_STAGE}/ OUTPUT_VARIABLE WEB_PACKAGE_PATHS)
list(TRANSFORM WEB_LATE PREPEND ${WEB_STAGE}/ OUTPUT_VARIABLE WEB_LATE_PATHS)
add_custom_command(OUTPUT ${WEB_PACKAGE_PATHS} ${WEB_LATE_PATHS}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/assets -DFOLDERS=image
    -DOUT=${WEB_STAGE}/kovrin.data -DPIECES=${WEB_PACKAGE_PIECES} -DLATE=sound -DEARLY=sound/se,sound/bgm/02.ogg
    -P ${CMAKE_SOURCE_DIR}/cmake/web-package.cmake
  DEPENDS ${WEB_RUN_TREE} ${CMAKE_SOURCE_DIR}/cmake/web-package.cmake ${CMAKE_SOURCE_DIR}/cmake/script-args.cmake
  VERBATIM)

# The page itself, with the version in its footer and its style sheet and
# scripts (web/page.css, web/page/*.js, in the order index.html loads them)
# inside it, and in the style sheet the poster: the title screen that
# stands in the game's place from the first paint until the game starts
# (web/poster.png, kovrin-assetgen --web-poster), as a data URL, so that no
# request of its own holds it up.
file(GLOB WEB_PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*.js ${CMAKE_SOURCE_DIR}/web/*.css)
add_custom_command(OUTPUT ${WEB_STAGE}/index.html
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web/index.html -DOUT=${WEB_STAGE}/index.html
    -DVERSION=${PROJECT_VERSION} -DPOSTER=${CMAKE_SOURCE_DIR}/web/poster.png -P ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${WEB_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake
    ${CMAKE_SOURCE_DIR}/web/poster.png ${CMAKE_SOURCE_DIR}/cmake/data-url.cmake ${CMAKE_SOURCE_DIR}/cmake/script-args.cmake
  VERBATIM)
set(WEB_KEPT manifest.webmanifest icon-192.png icon-512.png)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/manifest.webmanifest
    ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/web/icons/icon-192.png ${CMAKE_SOURCE_DIR}/web/icons/icon-512.png
    ${CMAKE_BINARY_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/web/icons/icon-192.png ${CMAKE_SOURCE_DIR}/web/icons/icon-512.png)

# The page's folder: the files named after their content, the page naming
# them, and the service worker, named after a hash of every file it keeps
# (web-names.cmake, which runs web-offline.cmake).
string(REPLACE ";" "," WEB_KEPT_FILES "${WEB_KEPT}")
string(REPLACE ";" "," WEB_LATE_FILES "${WEB_LATE}")
string(REPLACE ";" "," WEB_EARLY_FILES "${WEB_EARLY}")
string(REPLACE ";" "," WEB_NAMED "kovrin.js;kovrin.wasm;${WEB_PACKAGE}")
# The packed copies: gzip -9n makes the same bytes of the same file.
find_program(KOVRIN_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${WEB_STAGE} -DPAGE_DIR=${CMAKE_BINARY_DIR}
    -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js.in "-DNAMED=${WEB_NAMED}" "-DKEPT=${WEB_KEPT_FILES}"
    "-DLATE=${WEB_LATE_FILES}" "-DEARLY=${WEB_EARLY_FILES}" -DGZIP=${KOVRIN_GZIP}
    -P ${CMAKE_SOURCE_DIR}/cmake/web-names.cmake
  DEPENDS kovrin ${WEB_PACKAGE_PATHS} ${WEB_LATE_PATHS} ${WEB_STAGE}/index.html ${CMAKE_BINARY_DIR}/manifest.webmanifest
    ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
    ${CMAKE_SOURCE_DIR}/web/sw.js.in ${CMAKE_SOURCE_DIR}/cmake/web-offline.cmake
    ${CMAKE_SOURCE_DIR}/cmake/web-names.cmake ${CMAKE_SOURCE_DIR}/cmake/script-args.cmake
    ${WEB_SOURCE_DIR}/package.js ${WEB_SOURCE_DIR}/boot.js
  VERBATIM)
add_custom_target(kovrin_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
