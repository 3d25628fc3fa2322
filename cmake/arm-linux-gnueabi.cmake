# Cross-building for 32-bit ARM Linux (the handheld console's kind of
# machine). Settings, given with -D on the first configure:
#
#   KOVRIN_ARM_SYSROOT   folder holding the target's libraries, headers and
#                        .pc files (required); scripts/arm-sysroot makes one
#                        from Debian's armel packages
#   KOVRIN_ARM_PREFIX    prefix of the cross tools, a path or a name on PATH
#                        (default arm-linux-gnueabi-)
#   KOVRIN_ARM_FLAGS     architecture flags for every compile and link,
#                        for example "-march=armv4t -marm -mfloat-abi=soft"
#                        (default: none, the compiler's own target)
#   KOVRIN_ARM_MULTIARCH the sysroot's library subfolder name
#                        (default arm-linux-gnueabi; empty for a flat sysroot)
#   KOVRIN_ARM_EMULATOR  command that runs an ARM program on the build machine,
#                        as a list; default: qemu-arm-static with the sysroot,
#                        when it is installed
#
# The compiler keeps its own C library: the sysroot is only where
# pkg-config, find_package and the linker look for everything else. The
# same file builds against a console's own toolchain and libraries by
# pointing KOVRIN_ARM_PREFIX and KOVRIN_ARM_SYSROOT at them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

# try_compile projects read this file again; hand the settings down.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
  KOVRIN_ARM_SYSROOT KOVRIN_ARM_PREFIX KOVRIN_ARM_FLAGS KOVRIN_ARM_MULTIARCH KOVRIN_ARM_EMULATOR)

if(NOT KOVRIN_ARM_SYSROOT)
  message(FATAL_ERROR "Set KOVRIN_ARM_SYSROOT to the folder of the ARM libraries (scripts/arm-sysroot makes one)")
endif()
get_filename_component(KOVRIN_ARM_SYSROOT "${KOVRIN_ARM_SYSROOT}" ABSOLUTE)
if(NOT DEFINED KOVRIN_ARM_PREFIX)
  set(KOVRIN_ARM_PREFIX arm-linux-gnueabi-)
endif()
if(NOT DEFINED KOVRIN_ARM_MULTIARCH)
  set(KOVRIN_ARM_MULTIARCH arm-linux-gnueabi)
endif()
set(KOVRIN_ARM_SYSROOT "${KOVRIN_ARM_SYSROOT}" CACHE PATH "ARM libraries and headers")
set(KOVRIN_ARM_PREFIX "${KOVRIN_ARM_PREFIX}" CACHE STRING "prefix of the ARM cross tools")
set(KOVRIN_ARM_FLAGS "${KOVRIN_ARM_FLAGS}" CACHE STRING "ARM architecture flags")
set(KOVRIN_ARM_MULTIARCH "${KOVRIN_ARM_MULTIARCH}" CACHE STRING "library subfolder of the sysroot")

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
# The libraries we link name others that the linker must find to check
# them, without their folders going into the programs.
set(_kovrin_arm_link "")
foreach(dir IN LISTS _kovrin_arm_libdirs)
  string(APPEND _kovrin_arm_link " -Wl,-rpath-link,${dir}")
endforeach()

set(CMAKE_C_FLAGS_INIT "${KOVRIN_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KOVRIN_ARM_FLAGS}")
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
  find_program(_kovrin_qemu_arm NAMES qemu-arm-static qemu-arm NO_CMAKE_FIND_ROOT_PATH)
  if(_kovrin_qemu_arm)
    set(KOVRIN_ARM_EMULATOR "${_kovrin_qemu_arm};-L;${KOVRIN_ARM_SYSROOT}")
  endif()
endif()
set(KOVRIN_ARM_EMULATOR "${KOVRIN_ARM_EMULATOR}" CACHE STRING "runs an ARM program here")
if(KOVRIN_ARM_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${KOVRIN_ARM_EMULATOR}")
endif()
