# web-offline.cmake - writes the page's service worker (web/sw.js.in) for the
# files of one build, with the SHA-256 of each, naming its cache after a
# hash of them all:
#
#   cmake -DPAGE_DIR=build-web -DTEMPLATE=web/sw.js.in -DFILES=index.html,kovrin.HASH.js,... \
#         [-DLATE=kovrin-s-0123456789abcdef.data,...] [-DEARLY=...] -P cmake/web-offline.cmake
#
# FILES are what the page needs before it can offer to play, LATE the files
# the page fetches only once the game needs them (their names carry a hash
# of their bytes), EARLY those of LATE the game needs soon after it starts
# (the effects, the title's music). The worker keeps FILES and EARLY before
# it takes over, the other late files as they come. LATE and EARLY may be
# empty or left out.
#
# The worker fetches as the page does: the retries of
# src/platform/web/package.js (its part between "<retry>" and "</retry>")
# are copied into it, so both ask again the same way.
#
# A page whose index.html holds <meta name="kovrin-build" content="..."> is
# told the build's name there (cmake/web-names.cmake puts it in): the page
# fills the cache of that name with what it fetched, and the worker's
# install takes its copies from there. The hash is of the page without
# that name in it.
#
# cmake/web.cmake runs it (through web-names.cmake) after every build of
# the page; the browser tests run it on a changed copy of a build to make a
# "new build".
cmake_minimum_required(VERSION 3.16)
include("${CMAKE_CURRENT_LIST_DIR}/script-args.cmake")
kovrin_script_args(web-offline.cmake NEEDS PAGE_DIR TEMPLATE FILES LISTS FILES LATE EARLY)
foreach(file IN LISTS EARLY)
  if(NOT file IN_LIST LATE)
    message(FATAL_ERROR "web-offline.cmake: ${file} is in EARLY but not in LATE")
  endif()
endforeach()

set(STAMP "<meta name=\"kovrin-build\" content=\"[0-9a-f]*\">")
set(UNSTAMPED "<meta name=\"kovrin-build\" content=\"\">")
set(sums "")
set(hashes "")
foreach(kind FILES LATE EARLY)
  set(quoted_${kind} "")
  foreach(file IN LISTS ${kind})
    if(NOT EXISTS "${PAGE_DIR}/${file}")
      message(FATAL_ERROR "web-offline.cmake: ${PAGE_DIR}/${file} is missing")
    endif()
    if(kind STREQUAL "LATE" AND file IN_LIST FILES)
      message(FATAL_ERROR "web-offline.cmake: ${file} is both in FILES and in LATE")
    endif()
    if(file STREQUAL "index.html")
      file(READ "${PAGE_DIR}/${file}" text)
      string(REGEX REPLACE "${STAMP}" "${UNSTAMPED}" text "${text}")
      string(SHA256 sum "${text}")
    else()
      file(SHA256 "${PAGE_DIR}/${file}" sum)
    endif()
    # The kind is part of the build's hash: the same files cut otherwise
    # are another build.
    string(APPEND sums "${kind} ${file} ${sum}\n")
    if(quoted_${kind})
      string(APPEND quoted_${kind} ", ")
    endif()
    string(APPEND quoted_${kind} "'${file}'")
  endforeach()
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING ${build} 0 16 KOVRIN_BUILD)

# The page told the build's name, written only when it changes.
if("index.html" IN_LIST FILES)
  file(READ "${PAGE_DIR}/index.html" text)
  string(REGEX REPLACE "${STAMP}" "<meta name=\"kovrin-build\" content=\"${KOVRIN_BUILD}\">" stamped "${text}")
  if(NOT stamped STREQUAL text)
    file(WRITE "${PAGE_DIR}/index.html" "${stamped}")
  endif()
endif()
foreach(file IN LISTS FILES LATE)
  file(SHA256 "${PAGE_DIR}/${file}" sum)
  string(APPEND hashes "\n  '${file}': '${sum}',")
endforeach()

file(READ "${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/package.js" loader)
string(FIND "${loader}" "// <retry>" from)
string(FIND "${loader}" "// </retry>" to)
if(from LESS 0 OR to LESS from)
  message(FATAL_ERROR "web-offline.cmake: package.js has no <retry> part")
endif()
math(EXPR length "${to} - ${from}")
string(SUBSTRING "${loader}" ${from} ${length} KOVRIN_RETRY)

set(KOVRIN_FILES "${quoted_FILES}")
set(KOVRIN_LATE "${quoted_LATE}")
set(KOVRIN_EARLY "${quoted_EARLY}")
set(KOVRIN_SUMS "${hashes}\n")
# Written only when it changes, so an unchanged build keeps its worker.
configure_file("${TEMPLATE}" "${PAGE_DIR}/sw.js" @ONLY)
