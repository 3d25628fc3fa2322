# sanitize.cmake - the sanitizer builds.
#
# KOVRIN_SANITIZE builds the programs, the test suite and the tools with
# AddressSanitizer (leak checking included) and UndefinedBehaviorSanitizer.
# Undefined behaviour is fatal: the first report ends the program, so a test
# cannot pass over it. scripts/test-sanitize runs the whole suite in such a
# build (build-asan/) with the suppressions under tests/sanitize/.
#
# KOVRIN_FUZZ adds the libFuzzer targets of fuzz/ on top of the same two
# sanitizers. It needs clang; scripts/test-fuzz builds them in build-fuzz/.
option(KOVRIN_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KOVRIN_FUZZ "Build the libFuzzer targets of fuzz/ (clang), with the sanitizers" OFF)

if(KOVRIN_SANITIZE OR KOVRIN_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KOVRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOVRIN_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Every module of the game reports its coverage to libFuzzer; only the
  # fuzz targets themselves link libFuzzer's driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
