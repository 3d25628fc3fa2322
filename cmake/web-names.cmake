# web-names.cmake - makes the page's folder from what the build made in its
# stage folder (cmake/web.cmake runs it at build time):
#
#   cmake -DSTAGE=stage -DPAGE_DIR=. -DNAMED=kovrin.js,kovrin.wasm,kovrin.data \
#         -DLATE=kovrin-s-....data,... -DEARLY=... -DKEPT=manifest.webmanifest,... \
#         -DTEMPLATE=web/sw.js.in -P web-names.cmake
#
# Each of NAMED is copied into PAGE_DIR under a name that carries its
# content (kovrin.HASH.js: the first 16 hex digits of its SHA-256), so a
# page never takes another build's file under the same name: an old page
# keeps finding its own files while a new build is uploaded beside them,
# and a new page asks for its own until they are there. STAGE/index.html
# (the page, configured) is written into PAGE_DIR with those names and,
# before its </head>, the list the loader checks what it fetched against
# (src/platform/web/package.js):
#   <script type="application/json" id="kovrin-files">
#   {"kovrin.wasm":{"name":"kovrin.0123456789abcdef.wasm","size":226993,"sha256":"..."},...}
#   </script>
# The sounds (LATE, named after their content by web-package.cmake) are
# copied as they are. Files of earlier builds go: the folder holds this
# build's alone. Last, web-offline.cmake makes the worker for the folder.
cmake_minimum_required(VERSION 3.16)
foreach(var STAGE PAGE_DIR NAMED TEMPLATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web-names.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "," ";" NAMED "${NAMED}")
string(REPLACE "," ";" LATE "${LATE}")
string(REPLACE "," ";" KEPT "${KEPT}")

file(READ "${STAGE}/index.html" page)
set(list "")
set(made "")
foreach(file IN LISTS NAMED)
  file(SHA256 "${STAGE}/${file}" sum)
  file(SIZE "${STAGE}/${file}" size)
  string(SUBSTRING "${sum}" 0 16 short)
  get_filename_component(stem "${file}" NAME_WLE)
  get_filename_component(ext "${file}" LAST_EXT)
  set(name "${stem}.${short}${ext}")
  file(COPY_FILE "${STAGE}/${file}" "${PAGE_DIR}/${name}" ONLY_IF_DIFFERENT)
  list(APPEND made "${name}")
  if(list)
    string(APPEND list ",")
  endif()
  string(APPEND list "\"${file}\":{\"name\":\"${name}\",\"size\":${size},\"sha256\":\"${sum}\"}")
  # The page names the file in quotes (a script's src, a preload's href).
  string(REPLACE "\"${file}\"" "\"${name}\"" page "${page}")
endforeach()
foreach(file IN LISTS LATE)
  file(COPY_FILE "${STAGE}/${file}" "${PAGE_DIR}/${file}" ONLY_IF_DIFFERENT)
  list(APPEND made "${file}")
endforeach()

string(FIND "${page}" "</head>" head)
if(head LESS 0)
  message(FATAL_ERROR "web-names.cmake: ${STAGE}/index.html has no </head>")
endif()
string(SUBSTRING "${page}" 0 ${head} before)
string(SUBSTRING "${page}" ${head} -1 after)
set(page "${before}<script type=\"application/json\" id=\"kovrin-files\">{${list}}</script>\n<meta name=\"kovrin-build\" content=\"\">\n${after}")
# Written only when it changes: web-offline.cmake stamps the build's name
# into it, and an unchanged build keeps its worker.
set(old "")
if(EXISTS "${PAGE_DIR}/index.html")
  file(READ "${PAGE_DIR}/index.html" old)
  string(REGEX REPLACE "<meta name=\"kovrin-build\" content=\"[0-9a-f]*\">" "<meta name=\"kovrin-build\" content=\"\">" old "${old}")
endif()
if(NOT old STREQUAL page)
  file(WRITE "${PAGE_DIR}/index.html" "${page}")
endif()

# (The plain names too: a build before the names of content left them.)
file(GLOB earlier LIST_DIRECTORIES false "${PAGE_DIR}/kovrin.*" "${PAGE_DIR}/kovrin-*.data")
foreach(file IN LISTS earlier)
  get_filename_component(name "${file}" NAME)
  if(NOT name IN_LIST made)
    file(REMOVE "${file}")
  endif()
endforeach()

set(files index.html ${KEPT} ${made})
list(REMOVE_ITEM files ${LATE})
string(REPLACE ";" "," files "${files}")
string(REPLACE ";" "," late "${LATE}")
execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PAGE_DIR} -DTEMPLATE=${TEMPLATE} -DFILES=${files}
                        -DLATE=${late} -DEARLY=${EARLY} -P ${CMAKE_CURRENT_LIST_DIR}/web-offline.cmake
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "web-names.cmake: the worker could not be made")
endif()
