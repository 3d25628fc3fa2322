# script-args.cmake - kovrin_script_args(SCRIPT NEEDS VAR... [LISTS VAR...]):
# the -D arguments of a build script run with cmake -P. It stops, naming
# SCRIPT, at the first NEEDS one not given; each LISTS one, given as
# "a,b,c" (a CMake list cannot pass through a command line), becomes the
# list it names, empty when not given.
function(kovrin_script_args script)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;LISTS")
  foreach(var IN LISTS arg_NEEDS)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script} needs -D${var}=...")
    endif()
  endforeach()
  foreach(var IN LISTS arg_LISTS)
    string(REPLACE "," ";" list "${${var}}")
    set(${var} "${list}" PARENT_SCOPE)
  endforeach()
endfunction()
