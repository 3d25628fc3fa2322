# Cross-building for 64-bit Windows with MinGW-w64. Settings, given with -D
# on the first configure:
#
#   KOVRIN_WINDOWS_PREFIX  folder of the Windows libraries: bin/ (DLLs),
#                          include/, lib/ and lib/pkgconfig/ (required);
#                          scripts/windows-libs makes one from Debian's
#                          source packages
#   KOVRIN_WINDOWS_HOST    the tools' prefix, a path or a name on PATH
#                          (default x86_64-w64-mingw32-, the POSIX-threads
#                          compilers Debian ships)
#   KOVRIN_WINDOWS_EMULATOR command that runs a Windows program here, as a
#                          list; default: wine, when it is installed
#
# The C and C++ runtimes are linked in (-static-libgcc -static-libstdc++,
# winpthread statically), so the programs import only Windows' own DLLs and
# the libraries of the prefix. Source paths are written relative to the
# source tree and the linker writes no time stamp, so a rebuild gives the
# same bytes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  KOVRIN_WINDOWS_PREFIX KOVRIN_WINDOWS_HOST KOVRIN_WINDOWS_EMULATOR)

if(NOT KOVRIN_WINDOWS_PREFIX)
  message(FATAL_ERROR "Set KOVRIN_WINDOWS_PREFIX to the folder of the Windows libraries (scripts/windows-libs makes one)")
endif()
get_filename_component(KOVRIN_WINDOWS_PREFIX "${KOVRIN_WINDOWS_PREFIX}" ABSOLUTE)
if(NOT DEFINED KOVRIN_WINDOWS_HOST)
  set(KOVRIN_WINDOWS_HOST x86_64-w64-mingw32-)
endif()
set(KOVRIN_WINDOWS_PREFIX "${KOVRIN_WINDOWS_PREFIX}" CACHE PATH "Windows libraries and headers")
set(KOVRIN_WINDOWS_HOST "${KOVRIN_WINDOWS_HOST}" CACHE STRING "prefix of the MinGW-w64 tools")

set(CMAKE_C_COMPILER ${KOVRIN_WINDOWS_HOST}gcc)
set(CMAKE_CXX_COMPILER ${KOVRIN_WINDOWS_HOST}g++)
set(CMAKE_RC_COMPILER ${KOVRIN_WINDOWS_HOST}windres)

# The source tree's own path never reaches a binary. Flags are a command
# line, split by the shell: the path is quoted, for paths with spaces. The
# quote starts after the option's name: CMake's cache drops the quotes
# around a value that begins and ends with one, so a second configure of
# the same build folder would lose them.
get_filename_component(_kovrin_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
string(REPLACE "'" "'\\''" _kovrin_source "${_kovrin_source}")
set(_kovrin_flags "-ffile-prefix-map='${_kovrin_source}/='")
set(CMAKE_C_FLAGS_INIT "${_kovrin_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_kovrin_flags}")
set(_kovrin_link "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_kovrin_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_kovrin_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_kovrin_link}")

list(APPEND CMAKE_FIND_ROOT_PATH "${KOVRIN_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} "${KOVRIN_WINDOWS_PREFIX}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
unset(ENV{PKG_CONFIG_PATH})

# Tests and build steps that run a Windows program go through Wine.
if(NOT DEFINED KOVRIN_WINDOWS_EMULATOR)
  find_program(_kovrin_wine NAMES wine NO_CMAKE_FIND_ROOT_PATH)
  if(_kovrin_wine)
    set(KOVRIN_WINDOWS_EMULATOR "${_kovrin_wine}")
  endif()
endif()
set(KOVRIN_WINDOWS_EMULATOR "${KOVRIN_WINDOWS_EMULATOR}" CACHE STRING "runs a Windows program here")
if(KOVRIN_WINDOWS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KOVRIN_WINDOWS_EMULATOR}")
endif()
