# web-package.cmake - packs the run tree's pictures and sounds into the
# browser build's data package (cmake/web.cmake runs it at build time):
#
#   cmake -DROOT=assets -DFOLDERS=image -DOUT=kovrin.data -DPIECES=2 \
#         -DLATE=sound -DEARLY=sound/se -P web-package.cmake
#
# The files' bytes, one after the other in name order, are cut at file
# boundaries into PIECES pieces of about the same size: OUT (kovrin.data)
# and OUT's name with -2, -3, ... before its extension (kovrin-2.data, ...).
# OUT starts with one line of JSON, the list of the files and of the other
# pieces with their sizes in bytes:
#   {"files":[["/image/color.bmp",17462],...],"more":[["kovrin-2.data",532193],...]}
# then a newline and its own piece. A browser fetches the pieces side by
# side, and finishing each costs it a pause in proportion to its size:
# pieces keep those pauses short. src/platform/web/package.js unpacks them.
#
# The files under the LATE folders are not in the pieces: each is a file of
# its own beside OUT, named after its content (kovrin-s-<the first 16 hex
# digits of its SHA-256>.data, so a file of another build never passes for
# this one's), which the page fetches only when the game needs it. The list
# names them, each with its size and SHA-256, and "early" for those EARLY
# names (a folder, or one file), which the page fetches as soon as it may
# start:
#   "late":[{"path":"/sound/se/hit1.wav","size":26504,
#            "name":"kovrin-s-0123456789abcdef.data","sha256":"...","early":true},...]
# (cmake/web.cmake names the same files the same way, for the worker.)
# The same tree always makes the same package.
if(NOT DEFINED PIECES)
  set(PIECES 1)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/script-args.cmake")
kovrin_script_args(web-package.cmake NEEDS ROOT FOLDERS OUT LISTS FOLDERS LATE EARLY)

# The files under ROOT's given folders, each folder's in name order, as
# paths relative to ROOT, in `result`.
function(package_files folders result)
  set(names)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/${folder}/*")
    list(SORT found)
    foreach(name IN LISTS found)
      if(name MATCHES "[\"\\\\\n]")
        message(FATAL_ERROR "web-package: '${name}' has a character the package's list cannot hold")
      endif()
      list(APPEND names "${name}")
    endforeach()
  endforeach()
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

set(files)
set(sizes)
set(list "")
package_files("${FOLDERS}" packed)
foreach(name IN LISTS packed)
  file(SIZE "${ROOT}/${name}" size)
  list(APPEND files "${ROOT}/${name}")
  list(APPEND sizes ${size})
  if(list)
    string(APPEND list ",")
  endif()
  string(APPEND list "[\"/${name}\",${size}]")
endforeach()
if(NOT files)
  message(FATAL_ERROR "web-package: no files under ${ROOT} in ${FOLDERS}")
endif()

# Piece k (from 1) ends with the first file that reaches k/PIECES of the
# whole; a piece may come out empty when one file is most of the package.
set(total 0)
foreach(size IN LISTS sizes)
  math(EXPR total "${total} + ${size}")
endforeach()
get_filename_component(dir "${OUT}" DIRECTORY)
get_filename_component(stem "${OUT}" NAME_WLE)
get_filename_component(ext "${OUT}" LAST_EXT)
set(piece 1)
set(done 0)
set(in_piece 0)
set(piece_files_1)
list(LENGTH files count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET files ${i} file)
  list(GET sizes ${i} size)
  list(APPEND piece_files_${piece} "${file}")
  math(EXPR done "${done} + ${size}")
  math(EXPR in_piece "${in_piece} + ${size}")
  math(EXPR due "${total} * ${piece} / ${PIECES}")
  if(piece LESS PIECES AND done GREATER_EQUAL due)
    set(piece_size_${piece} ${in_piece})
    math(EXPR piece "${piece} + 1")
    set(piece_files_${piece})
    set(in_piece 0)
  endif()
endforeach()
set(piece_size_${piece} ${in_piece})
set(more "")
foreach(k RANGE 2 ${PIECES})
  if(more)
    string(APPEND more ",")
  endif()
  string(APPEND more "[\"${stem}-${k}${ext}\",${piece_size_${k}}]")
endforeach()
if(PIECES EQUAL 1)
  set(more "")
endif()

function(write_piece target)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${ARGN} OUTPUT_FILE "${target}.new" RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${target}.new")
    message(FATAL_ERROR "web-package: could not write ${target}")
  endif()
  file(RENAME "${target}.new" "${target}")
endfunction()

get_filename_component(dir "${OUT}" DIRECTORY)
set(late "")
set(made "")
package_files("${LATE}" late_names)
foreach(name IN LISTS late_names)
  file(SIZE "${ROOT}/${name}" size)
  file(SHA256 "${ROOT}/${name}" sum)
  string(SUBSTRING "${sum}" 0 16 short)
  set(early false)
  foreach(e IN LISTS EARLY)
    string(FIND "${name}" "${e}/" at)
    if(at EQUAL 0 OR name STREQUAL e)
      set(early true)
    endif()
  endforeach()
  if(late)
    string(APPEND late ",")
  endif()
  string(APPEND late "{\"path\":\"/${name}\",\"size\":${size},\"name\":\"kovrin-s-${short}.data\",\"sha256\":\"${sum}\",\"early\":${early}}")
  file(COPY_FILE "${ROOT}/${name}" "${dir}/kovrin-s-${short}.data" ONLY_IF_DIFFERENT)
  list(APPEND made "${dir}/kovrin-s-${short}.data")
endforeach()

file(WRITE "${OUT}.list" "{\"files\":[${list}],\"more\":[${more}],\"late\":[${late}]}\n")
write_piece("${OUT}" "${OUT}.list" ${piece_files_1})
file(REMOVE "${OUT}.list")
foreach(k RANGE 2 ${PIECES})
  if(PIECES GREATER 1)
    if(piece_files_${k})
      write_piece("${dir}/${stem}-${k}${ext}" ${piece_files_${k}})
    else()
      file(WRITE "${dir}/${stem}-${k}${ext}" "")
    endif()
  endif()
endforeach()

# What an earlier package left beside this one (pieces it had, sounds since
# changed) goes: the page's folder holds this package's files alone.
foreach(k RANGE 2 ${PIECES})
  if(PIECES GREATER 1)
    list(APPEND made "${dir}/${stem}-${k}${ext}")
  endif()
endforeach()
set(earlier "")
if(dir)
  file(GLOB earlier LIST_DIRECTORIES false "${dir}/${stem}-*${ext}")
endif()
foreach(file IN LISTS earlier)
  list(FIND made "${file}" at)
  if(at LESS 0)
    file(REMOVE "${file}")
  endif()
endforeach()
