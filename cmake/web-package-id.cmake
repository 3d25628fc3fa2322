# web-package-id.cmake - run after the browser build links (cmake/web.cmake):
#
#   cmake -DJS=kovrin.js -DDATA=kovrin.data -P web-package-id.cmake
#
# emscripten's file packager gives the data package a random id at every
# link, and kovrin.js carries it. The id only tells a copy of the package
# kept by the browser from a newer one, which a hash of the package does as
# well; with it, the page comes out byte for byte the same from every build
# of the same source.
foreach(var JS DATA)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "web-package-id: ${var} '${${var}}' does not exist")
  endif()
endforeach()
file(SHA256 "${DATA}" hash)
# In the shape of the id it replaces (8-4-4-4-12 hex digits).
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" id "${hash}")
file(READ "${JS}" js)
string(REGEX MATCHALL "\"package_uuid\":\"[0-9a-f-]+\"" found "${js}")
list(LENGTH found count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "web-package-id: ${JS} names ${count} package ids, not one")
endif()
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${id}\"" js "${js}")
file(WRITE "${JS}" "${js}")
