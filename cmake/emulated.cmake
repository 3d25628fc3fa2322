# kovrin_runnable(<var> <target>): sets <var> to a path that the build
# machine's shell can start for the executable <target>: the program itself,
# or, in a cross build, a small script that starts it through
# CMAKE_CROSSCOMPILING_EMULATOR. For tests that start one of our programs
# from another (the asset generator, the frame recorders).
function(kovrin_runnable var target)
  if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
  set(${var} "${script}" PARENT_SCOPE)
  # Each script is generated once, however many tests use it.
  get_property(made GLOBAL PROPERTY KOVRIN_EMULATED_SCRIPTS)
  if(target IN_LIST made)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KOVRIN_EMULATED_SCRIPTS ${target})
  set(words "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND words "'${word}' ")
  endforeach()
  file(GENERATE OUTPUT "${script}"
    CONTENT "#!/bin/sh\nexec ${words}'$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
endfunction()
