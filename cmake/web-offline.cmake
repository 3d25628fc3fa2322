# web-offline.cmake - writes the page's service worker (web/sw.js.in) for the
# files of one build, with the SHA-256 of each, naming its cache after a
# hash of them all:
#
#   cmake -DPAGE_DIR=build-web -DTEMPLATE=web/sw.js.in -DFILES=index.html,kovrin.js,... \
#         [-DLATE=kovrin-s-0123456789abcdef.data,...] -P cmake/web-offline.cmake
#
# FILES are what the page needs before it can offer to play (the worker
# keeps them all before it takes over), LATE the files the page fetches
# only once the game needs them (their names carry a hash of their bytes;
# the worker keeps each as it comes, or from an earlier build that had it).
# LATE may be empty or left out.
#
# cmake/web.cmake runs it after every build of the page; the browser tests
# run it on a changed copy of a build to make a "new build".
cmake_minimum_required(VERSION 3.16)
foreach(var PAGE_DIR TEMPLATE FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web-offline.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "," ";" FILES "${FILES}")
if(NOT DEFINED LATE)
  set(LATE "")
endif()
string(REPLACE "," ";" LATE "${LATE}")
set(sums "")
set(hashes "")
foreach(kind FILES LATE)
  set(quoted_${kind} "")
  foreach(file IN LISTS ${kind})
    if(NOT EXISTS "${PAGE_DIR}/${file}")
      message(FATAL_ERROR "web-offline.cmake: ${PAGE_DIR}/${file} is missing")
    endif()
    if(kind STREQUAL "LATE" AND file IN_LIST FILES)
      message(FATAL_ERROR "web-offline.cmake: ${file} is both in FILES and in LATE")
    endif()
    file(SHA256 "${PAGE_DIR}/${file}" sum)
    # The kind is part of the build's hash: the same files cut otherwise
    # are another build.
    string(APPEND sums "${kind} ${file} ${sum}\n")
    if(quoted_${kind})
      string(APPEND quoted_${kind} ", ")
    endif()
    string(APPEND quoted_${kind} "'${file}'")
    string(APPEND hashes "\n  '${file}': '${sum}',")
  endforeach()
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING ${build} 0 16 KOVRIN_BUILD)
set(KOVRIN_FILES "${quoted_FILES}")
set(KOVRIN_LATE "${quoted_LATE}")
set(KOVRIN_SUMS "${hashes}\n")
# Written only when it changes, so an unchanged build keeps its worker.
configure_file("${TEMPLATE}" "${PAGE_DIR}/sw.js" @ONLY)
