# Cross-building for ARM Linux: the handheld console's kind of machine
# (32-bit, armel), Raspberry Pi OS 32-bit (armhf) and 64-bit ARM boards
# (arm64). Settings, given with -D on the first configure:
#
#   KOVRIN_ARM_ARCH      Debian's name of the architecture: armel (default),
#                        armhf or arm64; it picks the defaults below
#   KOVRIN_ARM_SYSROOT   folder holding the target's libraries, headers and
#                        .pc files (required); scripts/arm-sysroot --arch ARCH
#                        makes one from Debian's packages
#   KOVRIN_ARM_PREFIX    prefix of the cross tools, a path or a name on PATH
#                        (default: Debian's cross compiler for the
#                        architecture, arm-linux-gnueabi-,
#                        arm-linux-gnueabihf- or aarch64-linux-gnu-)
#   KOVRIN_ARM_FLAGS     architecture flags for every compile and link,
#                        for example "-march=armv4t -marm -mfloat-abi=soft"
#                        (default: none, the compiler's own target)
#   KOVRIN_ARM_MULTIARCH the sysroot's library subfolder name
#                        (default: the same triplet; empty for a flat sysroot)
#   KOVRIN_ARM_EMULATOR  command that runs an ARM program on the build machine,
#                        as a list; default: qemu-arm-static (qemu-aarch64-static
#                        for arm64) with the sysroot, when it is installed
#
# The compiler keeps its own C library: the sysroot is only where
# pkg-config, find_package and the linker look for everything else. The
# same file builds against a console's own toolchain and libraries by
# pointing KOVRIN_ARM_PREFIX and KOVRIN_ARM_SYSROOT at them.
set(CMAKE_SYSTEM_NAME Linux)

# try_compile projects read this file again; hand the settings down.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  KOVRIN_ARM_ARCH KOVRIN_ARM_SYSROOT KOVRIN_ARM_PREFIX KOVRIN_ARM_FLAGS KOVRIN_ARM_MULTIARCH
  KOVRIN_ARM_EMULATOR)

if(NOT KOVRIN_ARM_ARCH)
  set(KOVRIN_ARM_ARCH armel)
endif()
if(KOVRIN_ARM_ARCH STREQUAL "armel")
  set(_kovrin_arm_triplet arm-linux-gnueabi)
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(_kovrin_qemu qemu-arm)
elseif(KOVRIN_ARM_ARCH STREQUAL "armhf")
  set(_kovrin_arm_triplet arm-linux-gnueabihf)
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
  set(_kovrin_qemu qemu-arm)
elseif(KOVRIN_ARM_ARCH STREQUAL "arm64")
  set(_kovrin_arm_triplet aarch64-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(_kovrin_qemu qemu-aarch64)
else()
  message(FATAL_ERROR "KOVRIN_ARM_ARCH is armel, armhf or arm64, not '${KOVRIN_ARM_ARCH}'")
endif()
set(KOVRIN_ARM_ARCH "${KOVRIN_ARM_ARCH}" CACHE STRING "Debian's name of the ARM architecture")

if(NOT KOVRIN_ARM_SYSROOT)
  message(FATAL_ERROR "Set KOVRIN_ARM_SYSROOT to the folder of the ARM libraries (scripts/arm-sysroot makes one)")
endif()
get_filename_component(KOVRIN_ARM_SYSROOT "${KOVRIN_ARM_SYSROOT}" ABSOLUTE)
if(NOT DEFINED KOVRIN_ARM_PREFIX)
  set(KOVRIN_ARM_PREFIX ${_kovrin_arm_triplet}-)
endif()
if(NOT DEFINED KOVRIN_ARM_MULTIARCH)
  set(KOVRIN_ARM_MULTIARCH ${_kovrin_arm_triplet})
endif()
set(KOVRIN_ARM_SYSROOT "${KOVRIN_ARM_SYSROOT}" CACHE PATH "ARM libraries and headers")
set(KOVRIN_ARM_PREFIX "${KOVRIN_ARM_PREFIX}" CACHE STRING "prefix of the ARM cross tools")
set(KOVRIN_ARM_FLAGS "${KOVRIN_ARM_FLAGS}" CACHE STRING "ARM architecture flags")
set(KOVRIN_ARM_MULTIARCH "${KOVRIN_ARM_MULTIARCH}" CACHE STRING "library subfolder of the sysroot")

# pkg-config cannot take a sysroot whose path has a space: it splits the
# paths it puts the sysroot in front of. Such a sysroot is reached through
# a link without one (named after the sysroot's path, made anew on every
# configure), which the rest of the build uses in its place; the cached
# setting keeps the real path.
if(KOVRIN_ARM_SYSROOT MATCHES "[ \t]")
  string(SHA256 _kovrin_arm_hash "${KOVRIN_ARM_SYSROOT}")
  string(SUBSTRING "${_kovrin_arm_hash}" 0 16 _kovrin_arm_hash)
  set(_kovrin_arm_link "/tmp/kovrin-sysroot-${_kovrin_arm_hash}")
  file(REMOVE "${_kovrin_arm_link}")
  file(CREATE_LINK "${KOVRIN_ARM_SYSROOT}" "${_kovrin_arm_link}" SYMBOLIC)
  set(KOVRIN_ARM_SYSROOT "${_kovrin_arm_link}")
endif()

set(CMAKE_C_COMPILER ${KOVRIN_ARM_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${KOVRIN_ARM_PREFIX}g++)

set(_kovrin_arm_libdirs
  "${KOVRIN_ARM_SYSROOT}/lib"
  "${KOVRIN_ARM_SYSROOT}/usr/lib")
if(KOVRIN_ARM_MULTIARCH)
  list(PREPEND _kovrin_arm_libdirs
    "${KOVRIN_ARM_SYSROOT}/lib/${KOVRIN_ARM_MULTIARCH}"
    "${KOVRIN_ARM_SYSROOT}/usr/lib/${KOVRIN_ARM_MULTIARCH}"
    # libpulse keeps its private library apart; SDL's audio pulls it in.
    "${KOVRIN_ARM_SYSROOT}/usr/lib/${KOVRIN_ARM_MULTIARCH}/pulseaudio")
endif()
# Flags are a command line, split by the shell: a path in one is quoted,
# the path alone. (CMake's cache takes a value that starts and ends with a
# quote for one quoted whole and drops both quotes when it reads it back,
# so a flag quoted whole at either end would come back from the second
# configure with its quotes unpaired.)
string(REPLACE "'" "'\\''" _kovrin_arm_quoted "${KOVRIN_ARM_SYSROOT}")
# The libraries we link name others that the linker must find to check
# them, without their folders going into the programs.
set(_kovrin_arm_link "")
foreach(dir IN LISTS _kovrin_arm_libdirs)
  string(REPLACE "'" "'\\''" dir "${dir}")
  string(APPEND _kovrin_arm_link " -Wl,-rpath-link,'${dir}'")
endforeach()
# Nor do the sysroot's folders go in as a run path of the build tree's
# programs (which CMake would give them, the libraries being linked by
# their full paths in the sysroot): the programs are built as they are
# installed, with no run path, so the bytes do not depend on where the
# sysroot lies. Under qemu (-L SYSROOT) the loader finds the libraries in
# the sysroot's standard folders all the same.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

# The sysroot's headers as they lie on the target, under /usr: its path
# never reaches a program.
set(CMAKE_C_FLAGS_INIT "${KOVRIN_ARM_FLAGS} -ffile-prefix-map='${_kovrin_arm_quoted}'=")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${KOVRIN_ARM_FLAGS}${_kovrin_arm_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${KOVRIN_ARM_FLAGS}${_kovrin_arm_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${KOVRIN_ARM_FLAGS}${_kovrin_arm_link}")

# Libraries, headers and packages only from the sysroot (and from prefixes
# given on the command line, such as an ARM build of GoogleTest); programs
# that run during the build from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH "${KOVRIN_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(KOVRIN_ARM_MULTIARCH)
  set(CMAKE_LIBRARY_ARCHITECTURE ${KOVRIN_ARM_MULTIARCH})
endif()

# pkg-config reads the sysroot's .pc files alone and puts the sysroot in
# front of the folders they name.
set(_kovrin_arm_pc "${KOVRIN_ARM_SYSROOT}/usr/lib/pkgconfig:${KOVRIN_ARM_SYSROOT}/usr/share/pkgconfig")
if(KOVRIN_ARM_MULTIARCH)
  set(_kovrin_arm_pc "${KOVRIN_ARM_SYSROOT}/usr/lib/${KOVRIN_ARM_MULTIARCH}/pkgconfig:${_kovrin_arm_pc}")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${_kovrin_arm_pc}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KOVRIN_ARM_SYSROOT}")
unset(ENV{PKG_CONFIG_PATH})

# Tests and build steps that run an ARM program go through the emulator.
if(NOT DEFINED KOVRIN_ARM_EMULATOR)
  find_program(_kovrin_qemu_arm NAMES ${_kovrin_qemu}-static ${_kovrin_qemu} NO_CMAKE_FIND_ROOT_PATH)
  if(_kovrin_qemu_arm)
    set(KOVRIN_ARM_EMULATOR "${_kovrin_qemu_arm};-L;${KOVRIN_ARM_SYSROOT}")
  endif()
endif()
set(KOVRIN_ARM_EMULATOR "${KOVRIN_ARM_EMULATOR}" CACHE STRING "runs an ARM program here")
if(KOVRIN_ARM_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KOVRIN_ARM_EMULATOR}")
endif()
