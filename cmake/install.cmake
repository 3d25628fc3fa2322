# Installing kovrin the way Linux distributions lay out a game, and the
# Debian package made from that install by CPack (`cpack -G DEB`).
#
#   <prefix>/games/kovrin                       the launcher players start
#   <prefix>/lib/games/kovrin/                  kovrin, kovrin-gp2x, kovrin-window-scale
#   <prefix>/share/games/kovrin/{image,sound}/  the read-only run tree
#   <prefix>/share/applications/ID.desktop     ID: KOVRIN_APP_ID, org.example.kovrin
#   <prefix>/share/metainfo/ID.metainfo.xml     what software centres list (AppStream)
#   <prefix>/share/icons/hicolor/NxN/apps/kovrin.png
#   <prefix>/share/man/man6/kovrin.6.gz
#   <prefix>/share/doc/kovrin/{copyright,changelog.gz}
#
# The programs keep reading their files relative to their working folder;
# the launcher (dist/kovrin.in) makes that folder for each player.
#
# Linux builds install, native ones and ARM ones (cmake/arm-linux.cmake,
# whose packages scripts/release makes); a browser build configures the same
# project without any of this.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET kovrin)
  return()
endif()

include(GNUInstallDirs)

set(KOVRIN_VERSION ${PROJECT_VERSION})
set(KOVRIN_MAINTAINER "kovrin developers <kovrin@example.org>" CACHE STRING
  "Maintainer named in the Debian package")
set(KOVRIN_INSTALL_GAMESDIR "games" CACHE STRING "Where the kovrin launcher goes")
set(KOVRIN_INSTALL_LIBDIR "lib/games/kovrin" CACHE STRING "Where the game's programs go")
set(KOVRIN_INSTALL_DATADIR "${CMAKE_INSTALL_DATAROOTDIR}/games/kovrin" CACHE STRING
  "Where the game's pictures and sounds go")
# The desktop's name of the game, reversed from the project's address as
# AppStream asks: the desktop entry and the AppStream file are named after it.
set(KOVRIN_APP_ID "org.example.kovrin" CACHE STRING
  "Application id: the desktop entry's and the AppStream metadata's name")
# The developers' id in the AppStream metadata: the application id without
# its last part, as AppStream names a developer.
string(REGEX REPLACE "\\.[^.]*$" "" KOVRIN_DEVELOPER_ID "${KOVRIN_APP_ID}")
# The game's web page, which software centres link to. The game has no
# address of its own yet: the default is a name reserved for examples, never
# anyone's site. A publisher sets the real one here (a release is built
# from the commit, so it takes the value committed) or with -DKOVRIN_HOMEPAGE=.
set(KOVRIN_HOMEPAGE "https://kovrin.example.org/" CACHE STRING
  "The game's web page, named in the AppStream metadata")

# The launcher's way from its own folder to the programs and the data:
# relative when both are under the prefix, so staged installs work too.
function(kovrin_path_from_games var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  elseif(IS_ABSOLUTE "${KOVRIN_INSTALL_GAMESDIR}")
    set(${var} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH rel "/${KOVRIN_INSTALL_GAMESDIR}" "/${dir}")
    set(${var} "${rel}" PARENT_SCOPE)
  endif()
endfunction()
kovrin_path_from_games(KOVRIN_LAUNCH_LIBDIR "${KOVRIN_INSTALL_LIBDIR}")
kovrin_path_from_games(KOVRIN_LAUNCH_DATADIR "${KOVRIN_INSTALL_DATADIR}")
# Where --help says the manual is: empty, the installed one (man 6 kovrin);
# else its path from the launcher's folder (the portable download's).
set(KOVRIN_LAUNCH_MANUAL "" CACHE STRING "The manual's path from the launcher, when it lies beside it")

set(KOVRIN_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(KOVRIN_DIST_OUT ${CMAKE_BINARY_DIR}/dist)

# Asks the SDL layer how large the desktop is; the launcher and scripts/play
# use its answer for the window's enlargement, and the launcher makes a
# factor asked for (KOVRIN_SCALE) one that fits. It refuses a video that
# shows nothing as the game does (src/platform/video_shown.h).
add_executable(kovrin-window-scale ${KOVRIN_DIST_DIR}/window_scale_main.cpp)
target_include_directories(kovrin-window-scale PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kovrin-window-scale PRIVATE PkgConfig::SDL)

# The dates in the manual page, the changelog and the AppStream release:
# SOURCE_DATE_EPOCH when it is set (scripts/release sets the commit's),
# else the commit's in a git checkout, else today.
set(_kovrin_epoch_set OFF)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    OUTPUT_VARIABLE _kovrin_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_kovrin_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${_kovrin_epoch}")
    set(_kovrin_epoch_set ON)
  endif()
endif()
string(TIMESTAMP KOVRIN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KOVRIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(_kovrin_epoch_set)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

configure_file(${KOVRIN_DIST_DIR}/kovrin.in ${KOVRIN_DIST_OUT}/kovrin @ONLY)
configure_file(${KOVRIN_DIST_DIR}/kovrin.6.in ${KOVRIN_DIST_OUT}/kovrin.6 @ONLY)
configure_file(${KOVRIN_DIST_DIR}/changelog ${KOVRIN_DIST_OUT}/changelog @ONLY)
configure_file(${KOVRIN_DIST_DIR}/kovrin.metainfo.xml.in
  ${KOVRIN_DIST_OUT}/${KOVRIN_APP_ID}.metainfo.xml @ONLY)

# Manual pages and changelogs are installed compressed, without a time stamp
# inside, so the package is the same from one build to the next.
set(kovrin_gzipped)
foreach(doc kovrin.6 changelog)
  add_custom_command(OUTPUT ${KOVRIN_DIST_OUT}/gz/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KOVRIN_DIST_OUT}/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${KOVRIN_DIST_OUT}/${doc} ${KOVRIN_DIST_OUT}/gz/${doc}
    COMMAND gzip -9nf ${KOVRIN_DIST_OUT}/gz/${doc}
    DEPENDS ${KOVRIN_DIST_OUT}/${doc}
    VERBATIM)
  list(APPEND kovrin_gzipped ${KOVRIN_DIST_OUT}/gz/${doc}.gz)
endforeach()
add_custom_target(kovrin-dist-docs ALL DEPENDS ${kovrin_gzipped})

if(NOT DEFINED CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS)
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

install(PROGRAMS ${KOVRIN_DIST_OUT}/kovrin DESTINATION ${KOVRIN_INSTALL_GAMESDIR})
install(TARGETS kovrin kovrin-gp2x kovrin-window-scale RUNTIME DESTINATION ${KOVRIN_INSTALL_LIBDIR})
# The programs are linked as they are installed: a run path the build tree
# would get (to libraries outside the system's folders, such as a cross
# build's sysroot) would name a folder of this machine, and removing it at
# install time leaves its length in the file, so the package's bytes would
# depend on where the build ran. Releases depend on the opposite.
set_target_properties(kovrin kovrin-gp2x kovrin-window-scale PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
# Only what the game reads: save/ and replay/ belong to each player.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/image ${CMAKE_SOURCE_DIR}/assets/sound
  DESTINATION ${KOVRIN_INSTALL_DATADIR})
# The desktop entry starts the launcher by its full path, so a menu finds it
# whatever the session's PATH. The path is known only when installing
# (`cmake --install --prefix` may pick another prefix), so the entry is
# written then, straight into the install: installs running at once (the
# tests') share the build folder, and nothing is configured there.
install(CODE "
  get_filename_component(KOVRIN_LAUNCHER \"${KOVRIN_INSTALL_GAMESDIR}/kovrin\"
    ABSOLUTE BASE_DIR \"\${CMAKE_INSTALL_PREFIX}\")
  get_filename_component(applications \"${CMAKE_INSTALL_DATAROOTDIR}/applications\"
    ABSOLUTE BASE_DIR \"\${CMAKE_INSTALL_PREFIX}\")
  set(entry \"\$ENV{DESTDIR}\${applications}/${KOVRIN_APP_ID}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  if(CMAKE_VERSION VERSION_LESS 3.19)
    configure_file(\"${KOVRIN_DIST_DIR}/kovrin.desktop.in\" \"\${entry}\" @ONLY)
  else()
    configure_file(\"${KOVRIN_DIST_DIR}/kovrin.desktop.in\" \"\${entry}\" @ONLY NO_SOURCE_PERMISSIONS)
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${applications}/${KOVRIN_APP_ID}.desktop\")
")
install(DIRECTORY ${KOVRIN_DIST_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
install(FILES ${KOVRIN_DIST_OUT}/${KOVRIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${KOVRIN_DIST_OUT}/gz/kovrin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${KOVRIN_DIST_DIR}/copyright ${KOVRIN_DIST_OUT}/gz/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kovrin)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME kovrin)
set(CPACK_PACKAGE_VERSION ${KOVRIN_VERSION})
set(CPACK_PACKAGE_VENDOR "the kovrin developers")
set(CPACK_PACKAGE_CONTACT "${KOVRIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timing game: split the log on the owl's call")
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An owl calls, a log waits on the block, and you swing the axe as fast as
you can: the quicker the swing, the more points. A play lasts sixty
seconds, and your records are kept.
.
Played with the keyboard or a joystick, in a window enlarged with sharp
pixels or full screen. Each player's records live in their own folder.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps. SDL 1.2 must be the one built on
# SDL 2 (sdl12-compat): only it enlarges the window the way the launcher
# asks, and the classic library would satisfy the plain dependency as well.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl1.2-compat-shim")
set(CPACK_STRIP_FILES ON)
# An ARM package: its architecture, and dpkg-shlibdeps reads the libraries
# and the package database of the sysroot (scripts/arm-sysroot gives it
# one) instead of this machine's, through the variables that
# kovrin-cpack.cmake sets when cpack runs.
if(CMAKE_CROSSCOMPILING AND KOVRIN_ARM_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KOVRIN_ARM_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${KOVRIN_ARM_SYSROOT}/lib/${KOVRIN_ARM_MULTIARCH}"
    "${KOVRIN_ARM_SYSROOT}/usr/lib/${KOVRIN_ARM_MULTIARCH}"
    "${KOVRIN_ARM_SYSROOT}/usr/lib/${KOVRIN_ARM_MULTIARCH}/pulseaudio")
  file(WRITE ${CMAKE_BINARY_DIR}/kovrin-cpack.cmake
    "set(ENV{DPKG_ADMINDIR} \"${KOVRIN_ARM_SYSROOT}/var/lib/dpkg\")\n"
    "set(ENV{DEB_HOST_ARCH} \"${KOVRIN_ARM_ARCH}\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/kovrin-cpack.cmake)
endif()
include(CPack)
