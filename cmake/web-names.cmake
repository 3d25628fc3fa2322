# web-names.cmake - makes the page's folder from what the build made in its
# stage folder (cmake/web.cmake runs it at build time):
#
#   cmake -DSTAGE=stage -DPAGE_DIR=. -DNAMED=kovrin.js,kovrin.wasm,kovrin.data \
#         -DLATE=kovrin-s-....data,... -DEARLY=... -DKEPT=manifest.webmanifest,... \
#         -DTEMPLATE=web/sw.js.in [-DGZIP=/usr/bin/gzip] -P web-names.cmake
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
# copied as they are. With GZIP, each file that gzip makes smaller has a
# gzipped copy too (pack() below), which the list names beside it
# ("packed") and the page fetches where it can expand it; the plain file
# stays for a browser that cannot. The page's own script comes through
# src/platform/web/boot.js, put in place of <script src="kovrin.js">. Files of earlier builds go: the folder holds this
# build's alone. Last, web-offline.cmake makes the worker for the folder.
cmake_minimum_required(VERSION 3.16)
include("${CMAKE_CURRENT_LIST_DIR}/script-args.cmake")
kovrin_script_args(web-names.cmake NEEDS STAGE PAGE_DIR NAMED TEMPLATE LISTS NAMED LATE KEPT EARLY)

# pack(FILE PREFIX): when gzip makes FILE (in STAGE) smaller by a twentieth
# or more, its gzipped copy in PAGE_DIR as PREFIX-HASH.data (named after
# the copy's bytes: no ".gz" in the name, which some servers answer with a
# Content-Encoding of their own), and in `packed` its entry of the list
# ("name", "size", "sha256"); else `packed` empty. The page expands it
# itself (DecompressionStream), whatever the host does with it: any host
# then sends it about as small as compression makes it.
function(pack file prefix)
  set(packed "" PARENT_SCOPE)
  if(NOT GZIP)
    return()
  endif()
  execute_process(COMMAND ${GZIP} -9nc INPUT_FILE "${STAGE}/${file}" OUTPUT_FILE "${STAGE}/${file}.packed"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "web-names.cmake: gzip failed on ${file}")
  endif()
  file(SIZE "${STAGE}/${file}" raw)
  file(SIZE "${STAGE}/${file}.packed" size)
  math(EXPR worth "${raw} - ${raw} / 20")
  if(size GREATER_EQUAL worth)
    file(REMOVE "${STAGE}/${file}.packed")
    return()
  endif()
  file(SHA256 "${STAGE}/${file}.packed" sum)
  string(SUBSTRING "${sum}" 0 16 short)
  set(name "${prefix}-${short}.data")
  file(COPY_FILE "${STAGE}/${file}.packed" "${PAGE_DIR}/${name}" ONLY_IF_DIFFERENT)
  file(REMOVE "${STAGE}/${file}.packed")
  set(made ${made} "${name}" PARENT_SCOPE)
  set(packed_name "${name}" PARENT_SCOPE)
  set(packed ",\"packed\":{\"name\":\"${name}\",\"size\":${size},\"sha256\":\"${sum}\"}" PARENT_SCOPE)
endfunction()

file(READ "${STAGE}/index.html" page)
set(list "")
set(made "")
set(used "")  # what a page that can expand files fetches: the worker keeps these
foreach(file IN LISTS NAMED)
  file(SHA256 "${STAGE}/${file}" sum)
  file(SIZE "${STAGE}/${file}" size)
  string(SUBSTRING "${sum}" 0 16 short)
  get_filename_component(stem "${file}" NAME_WLE)
  get_filename_component(ext "${file}" LAST_EXT)
  set(name "${stem}.${short}${ext}")
  file(COPY_FILE "${STAGE}/${file}" "${PAGE_DIR}/${name}" ONLY_IF_DIFFERENT)
  list(APPEND made "${name}")
  string(SUBSTRING "${ext}" 1 -1 kind)
  pack("${file}" "${stem}-${kind}")
  if(packed)
    list(APPEND used "${packed_name}")
  else()
    list(APPEND used "${name}")
  endif()
  if(list)
    string(APPEND list ",")
  endif()
  string(APPEND list "\"${file}\":{\"name\":\"${name}\",\"size\":${size},\"sha256\":\"${sum}\"${packed}}")
  if(packed)
    set(name "${packed_name}")
  endif()
  # The page names the file in quotes (a preload's href); the program's
  # script comes through boot.js.
  if(NOT file STREQUAL "kovrin.js")
    string(REPLACE "\"${file}\"" "\"${name}\"" page "${page}")
  endif()
endforeach()
# The sounds, and the gzipped copy of each that gzip makes smaller (the
# effects: WAV), listed under the sound's own name.
set(early_used "")
foreach(file IN LISTS LATE)
  file(COPY_FILE "${STAGE}/${file}" "${PAGE_DIR}/${file}" ONLY_IF_DIFFERENT)
  list(APPEND made "${file}")
  pack("${file}" "kovrin-z")
  if(packed)
    string(APPEND list ",\"${file}\":{\"name\":\"${file}\"${packed}}")
    if(file IN_LIST EARLY)
      list(APPEND early_used "${packed_name}")
    endif()
  elseif(file IN_LIST EARLY)
    list(APPEND early_used "${file}")
  endif()
endforeach()

# The program's script: fetched (packed where it can be), checked and run
# by boot.js, with package.js' retries.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/boot.js" boot)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/package.js" loader)
string(FIND "${loader}" "// <retry>" from)
string(FIND "${loader}" "// </retry>" to)
math(EXPR length "${to} - ${from}")
string(SUBSTRING "${loader}" ${from} ${length} retry)
string(REPLACE "// @RETRY@" "${retry}" boot "${boot}")
string(FIND "${page}" "<script src=\"kovrin.js\"></script>" at)
if(at LESS 0)
  message(FATAL_ERROR "web-names.cmake: ${STAGE}/index.html has no <script src=\"kovrin.js\"></script>")
endif()
string(REPLACE "<script src=\"kovrin.js\"></script>" "<script>\n${boot}</script>" page "${page}")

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

# The worker keeps before it takes over what the page fetches before play
# (the packed copies where there are, as a page that can expand them
# fetches), and the early sounds as that page fetches them; the other
# forms, the manifest and the icons (the browser's, which asks for them
# itself) as they are asked for.
set(files index.html ${used})
set(late ${made} ${KEPT})
list(REMOVE_ITEM late ${used})
string(REPLACE ";" "," files "${files}")
string(REPLACE ";" "," late "${late}")
string(REPLACE ";" "," EARLY "${early_used}")
execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PAGE_DIR} -DTEMPLATE=${TEMPLATE} -DFILES=${files}
                        -DLATE=${late} -DEARLY=${EARLY} -P ${CMAKE_CURRENT_LIST_DIR}/web-offline.cmake
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "web-names.cmake: the worker could not be made")
endif()
