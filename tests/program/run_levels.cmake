# run_levels.cmake - mix_levels on small recordings of known samples: full
# scale is reached at either end (32767 and -32768), and -32768's magnitude
# is the largest a recording can hold.
#
#   cmake -DLEVELS=... -DOUT=... -P run_levels.cmake
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
require(run_levels LEVELS OUT)
file(MAKE_DIRECTORY "${OUT}")

# Each case: its name, its samples as printf's octal bytes (little-endian),
# and what mix_levels prints for them.
set(cases
  "the lowest sample alone|\\000\\200|samples 1 peak 32768 full 1"
  "both ends, quieter samples around them|\\001\\000\\377\\177\\000\\200\\001\\200|samples 4 peak 32768 full 2"
  "one short of either end|\\376\\177\\001\\200|samples 2 peak 32767 full 0"
  "silence|\\000\\000\\000\\000|samples 2 peak 0 full 0")
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 bytes)
  list(GET entry 2 expected)
  set(file "${OUT}/levels.raw")
  execute_process(COMMAND printf "${bytes}" OUTPUT_FILE "${file}" RESULT_VARIABLE status)
  check("${name}: printf could not write the recording" status EQUAL 0)
  execute_process(COMMAND ${LEVELS} "${file}" OUTPUT_VARIABLE levels RESULT_VARIABLE status)
  string(STRIP "${levels}" levels)
  check("${name}: mix_levels says \"${levels}\" (status ${status}), not \"${expected}\""
        status EQUAL 0 AND levels STREQUAL expected)
endforeach()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "mix_levels:\n  ${failures}")
endif()
