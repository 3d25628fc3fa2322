# offline_hash.cmake - the build's hash that names the worker's cache
# (cmake/web-offline.cmake) on a small folder of files: it covers each
# file's bytes and its kind (kept before the page may start, or fetched
# when the game needs it), and nothing else.
#
#   cmake -DOFFLINE=cmake/web-offline.cmake -DOUT=... -P offline_hash.cmake
foreach(var OFFLINE OUT)
  if(NOT ${var})
    message(FATAL_ERROR "offline_hash.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/sw.js.in" "const BUILD = '@KOVRIN_BUILD@';\n")

# build(NAME FILES LATE [CONTENT]): the hash of a folder holding
# index.html, kovrin.js and s.data (s.data's bytes CONTENT), cut into FILES
# and LATE (comma-separated).
function(build name files late)
  set(dir "${OUT}/${name}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/index.html" "<!doctype html>\n")
  file(WRITE "${dir}/kovrin.js" "'use strict';\n")
  set(content "sounds")
  if(ARGC GREATER 3)
    set(content "${ARGV3}")
  endif()
  file(WRITE "${dir}/s.data" "${content}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${dir} -DTEMPLATE=${OUT}/sw.js.in
                          -DFILES=${files} -DLATE=${late} -P ${OFFLINE}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "web-offline.cmake failed for ${name}: ${error}")
  endif()
  file(READ "${dir}/sw.js" text)
  if(NOT text MATCHES "const BUILD = '([0-9a-f]+)'")
    message(FATAL_ERROR "${name}: no build's hash in sw.js: ${text}")
  endif()
  set(${name} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

build(early "index.html,kovrin.js,s.data" "")
build(again "index.html,kovrin.js,s.data" "")
build(late "index.html,kovrin.js" "s.data")
build(changed "index.html,kovrin.js" "s.data" "sounds!")

set(failures "")
if(NOT early STREQUAL again)
  list(APPEND failures "the same files gave two hashes: ${early} and ${again}")
endif()
if(early STREQUAL late)
  list(APPEND failures "s.data kept early or fetched late gave the same hash, ${early}")
endif()
if(late STREQUAL changed)
  list(APPEND failures "s.data's bytes changed and the hash did not, ${late}")
endif()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "the build's hash:\n  ${failures}")
endif()
