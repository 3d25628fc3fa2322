# web.cmake - the browser build, picked by cmake/toolchain-web.cmake: the
# desktop program from the same sources on emscripten's SDL 1.2, drawn by
# the soft backend, with the platform's browser side from src/platform/web/.
# The build folder then holds the whole page: index.html, kovrin.js,
# kovrin.wasm and kovrin.data (the run tree's pictures and sounds), the web
# app's manifest and icons, and the service worker sw.js that keeps them
# all for offline play.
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
set_target_properties(kovrin PROPERTIES SUFFIX ".js")

file(GLOB_RECURSE WEB_RUN_TREE CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/image/* ${CMAKE_SOURCE_DIR}/assets/sound/*)
set(WEB_SCRIPTS ${WEB_SOURCE_DIR}/library_kovrin.js ${WEB_SOURCE_DIR}/pre.js)
target_link_options(kovrin PRIVATE
  # The game keeps its own blocking frame loop: each wait inside it hands
  # the browser its turn and comes back.
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=kovrin_web_wait
  # The page starts the game on a click (browsers allow sound only after
  # one) and learns when it has quit.
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=callMain
  # (SHELL: splits at spaces; the paths are quoted, for folders with spaces.)
  "SHELL:--js-library \"${WEB_SOURCE_DIR}/library_kovrin.js\""
  "SHELL:--pre-js \"${WEB_SOURCE_DIR}/pre.js\""
  # The run tree's pictures and sounds; save/ and replay/ are the browser's
  # storage (pre.js).
  "SHELL:--preload-file \"${CMAKE_SOURCE_DIR}/assets/image@/image\""
  "SHELL:--preload-file \"${CMAKE_SOURCE_DIR}/assets/sound@/sound\"")
set_property(TARGET kovrin APPEND PROPERTY LINK_DEPENDS ${WEB_SCRIPTS} ${WEB_RUN_TREE})
# The data package's id from its contents, not at random: every build of the
# same source makes the same page (cmake/web-package-id.cmake).
add_custom_command(TARGET kovrin POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DJS=$<TARGET_FILE:kovrin> -DDATA=${CMAKE_BINARY_DIR}/kovrin.data
    -P ${CMAKE_SOURCE_DIR}/cmake/web-package-id.cmake
  VERBATIM)

# The page itself, with the version in its footer.
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)
set(WEB_PAGE_FILES index.html manifest.webmanifest icon-192.png icon-512.png)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/manifest.webmanifest
    ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/web/icons/icon-192.png ${CMAKE_SOURCE_DIR}/web/icons/icon-512.png
    ${CMAKE_BINARY_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_SOURCE_DIR}/web/icons/icon-192.png ${CMAKE_SOURCE_DIR}/web/icons/icon-512.png)

# The service worker, named after a hash of every file it keeps.
set(WEB_KEPT_FILES ${WEB_PAGE_FILES} kovrin.js kovrin.wasm kovrin.data)
string(REPLACE ";" "," WEB_KEPT_FILES "${WEB_KEPT_FILES}")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${CMAKE_BINARY_DIR} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js.in
    "-DFILES=${WEB_KEPT_FILES}" -P ${CMAKE_SOURCE_DIR}/cmake/web-offline.cmake
  DEPENDS kovrin ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/manifest.webmanifest
    ${CMAKE_BINARY_DIR}/icon-192.png ${CMAKE_BINARY_DIR}/icon-512.png
    ${CMAKE_SOURCE_DIR}/web/sw.js.in ${CMAKE_SOURCE_DIR}/cmake/web-offline.cmake
  VERBATIM)
add_custom_target(kovrin_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
