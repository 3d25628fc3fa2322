# web-offline.cmake - writes the page's service worker (web/sw.js.in) for the
# files of one build, with the SHA-256 of each, naming its cache after a
# hash of them all:
#
#   cmake -DPAGE_DIR=build-web -DTEMPLATE=web/sw.js.in -DFILES=index.html,kovrin.js,... \
#         -DLATE=kovrin-s-0123456789abcdef.data,... -P cmake/web-offline.cmake
#
# cmake/web.cmake runs it after every build of the page; the browser tests
# run it on a changed copy of a build to make a "new build".
foreach(var PAGE_DIR TEMPLATE FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web-offline.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "," ";" FILES "${FILES}")
# LATE: files the page fetches only when the game needs them (the sounds),
# kept by the worker once fetched and found to be this build's.
string(REPLACE "," ";" LATE "${LATE}")
set(late_quoted "")
foreach(file IN LISTS LATE)
  if(late_quoted)
    string(APPEND late_quoted ", ")
  endif()
  string(APPEND late_quoted "'${file}'")
endforeach()
set(sums "")
set(quoted "")
set(hashes "")
foreach(file IN LISTS FILES LATE)
  if(NOT EXISTS ${PAGE_DIR}/${file})
    message(FATAL_ERROR "web-offline.cmake: ${PAGE_DIR}/${file} is missing")
  endif()
  file(SHA256 ${PAGE_DIR}/${file} sum)
  string(APPEND sums "${file} ${sum}\n")
  if(hashes)
    string(APPEND hashes ",\n  ")
  else()
    string(APPEND hashes "\n  ")
  endif()
  list(FIND LATE "${file}" late_at)
  if(late_at LESS 0)
    if(quoted)
      string(APPEND quoted ", ")
    endif()
    string(APPEND quoted "'${file}'")
  endif()
  string(APPEND hashes "'${file}': '${sum}'")
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING ${build} 0 16 KOVRIN_BUILD)
set(KOVRIN_FILES ${quoted})
set(KOVRIN_LATE "${late_quoted}")
set(KOVRIN_SUMS "${hashes}\n")
# Written only when it changes, so an unchanged build keeps its worker.
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
