# web-package.cmake - packs the run tree's pictures and sounds into the
# browser build's data package (cmake/web.cmake runs it at build time):
#
#   cmake -DROOT=assets -DFOLDERS=image,sound -DOUT=kovrin.data -P web-package.cmake
#
# The package is one line of JSON, the list of its files in order as
# [["/image/color.bmp", 17462], ...] (each path in the game's file system
# and its size in bytes), a newline, then the files' bytes one after the
# other. src/platform/web/package.js unpacks it. Files come in name order,
# so the same tree always makes the same package.
foreach(var ROOT FOLDERS OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "web-package: -D${var}= is missing")
  endif()
endforeach()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

set(files)
set(list "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/${folder}/*")
  list(SORT found)
  foreach(name IN LISTS found)
    if(name MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "web-package: '${name}' has a character the package's list cannot hold")
    endif()
    file(SIZE "${ROOT}/${name}" size)
    list(APPEND files "${ROOT}/${name}")
    if(list)
      string(APPEND list ",")
    endif()
    string(APPEND list "[\"/${name}\",${size}]")
  endforeach()
endforeach()
if(NOT files)
  message(FATAL_ERROR "web-package: no files under ${ROOT} in ${FOLDERS}")
endif()

file(WRITE "${OUT}.list" "[${list}]\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${OUT}.list" ${files}
  OUTPUT_FILE "${OUT}.new" RESULT_VARIABLE failed)
file(REMOVE "${OUT}.list")
if(failed)
  file(REMOVE "${OUT}.new")
  message(FATAL_ERROR "web-package: could not write ${OUT}")
endif()
file(RENAME "${OUT}.new" "${OUT}")
