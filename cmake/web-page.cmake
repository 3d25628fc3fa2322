# web-page.cmake - writes the built page: web/index.html with the version
# in its footer, its style sheet and its scripts put in place of the tags
# that load them, so the page costs no more requests than one file:
#
#   cmake -DSOURCE=web/index.html -DOUT=build-web/index.html -DVERSION=1.2.3 \
#         -DPOSTER=web/poster.png -P cmake/web-page.cmake
#
# `<link rel="stylesheet" href="F.css">` becomes a <style> with F.css' text,
# and the lines `<script src="page/M.js"></script>` (one after another)
# one <script> with the modules joined in that order. Each module is a
# function's scope of its own, so only what it returns is shared. Their
# comment lines stay in the sources: the page is sent without them.
# `@KOVRIN_POSTER@` becomes the poster's data URL (data-url.cmake).
cmake_minimum_required(VERSION 3.16)
include("${CMAKE_CURRENT_LIST_DIR}/script-args.cmake")
kovrin_script_args(web-page.cmake NEEDS SOURCE OUT VERSION POSTER)
get_filename_component(dir "${SOURCE}" DIRECTORY)
file(READ "${SOURCE}" page)

function(read_part name out)
  if(NOT EXISTS "${dir}/${name}")
    message(FATAL_ERROR "web-page.cmake: ${dir}/${name} is missing")
  endif()
  file(READ "${dir}/${name}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[a-z-]+\\.css\">\n" sheets "${page}")
foreach(tag IN LISTS sheets)
  string(REGEX REPLACE ".*href=\"([^\"]+)\".*" "\\1" name "${tag}")
  read_part("${name}" text)
  string(REPLACE "${tag}" "<style>\n${text}</style>\n" page "${page}")
endforeach()

string(REGEX MATCHALL "<script src=\"page/[a-z-]+\\.js\"></script>\n" tags "${page}")
if(tags)
  set(run "")
  set(script "")
  foreach(tag IN LISTS tags)
    string(APPEND run "${tag}")
    string(REGEX REPLACE ".*src=\"([^\"]+)\".*" "\\1" name "${tag}")
    read_part("${name}" text)
    # Whole comment lines out (and the types' one-line /** ... */ notes);
    # nothing else changes.
    string(REGEX REPLACE "(^|\n)[ ]*//[^\n]*" "" text "${text}")
    set(before "")
    while(NOT before STREQUAL text)
      set(before "${text}")
      string(REGEX REPLACE "\n[ ]*/\\*\\*[^\n]*\\*/[ ]*\n" "\n" text "${text}")
    endwhile()
    string(REGEX REPLACE "^\n+" "" text "${text}")
    string(APPEND script "${text}")
  endforeach()
  string(FIND "${page}" "${run}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "web-page.cmake: the page/ scripts of ${SOURCE} are not one run of lines")
  endif()
  string(REPLACE "${run}" "<script>\n${script}</script>\n" page "${page}")
endif()
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")
# The poster, where the style sheet names it.
include("${CMAKE_CURRENT_LIST_DIR}/data-url.cmake")
kovrin_data_url("${POSTER}" image/png poster)
string(REPLACE "@KOVRIN_POSTER@" "${poster}" page "${page}")

# Written only when it changes, so an unchanged build keeps its worker.
if(EXISTS "${OUT}")
  file(READ "${OUT}" before)
  if(before STREQUAL page)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${page}")
