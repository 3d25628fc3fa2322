# linux-portable.cmake - the desktop program of the portable Linux download
# (scripts/build-linux), built inside the Debian 11 system that
# scripts/linux-libs makes, against the libraries it built there.
#
#   KOVRIN_PORTABLE_LIBS  the libraries' prefix (default /opt/kovrin)
#
# The program runs on any Linux with the C library of Debian 11 (2.31) or a
# newer one: it is built against that C library, the C++ runtime and
# libgcc are linked in, and it finds SDL, SDL_mixer and SDL_gfx in the
# download's lib/ beside its own folder ($ORIGIN/../lib, as DT_RPATH, which
# also serves the libraries' own lookups), never in the system's. The
# bundled SDL is the classic SDL 1.2, which shows the screen at the size
# asked: the program enlarges it itself (KOVRIN_WINDOW_SCALING), as the
# Windows build does.
set(CMAKE_SYSTEM_NAME Linux)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVRIN_PORTABLE_LIBS)

if(NOT KOVRIN_PORTABLE_LIBS)
  set(KOVRIN_PORTABLE_LIBS /opt/kovrin)
endif()
set(KOVRIN_PORTABLE_LIBS "${KOVRIN_PORTABLE_LIBS}" CACHE PATH "the bundled libraries' prefix")

# pkg-config reads the bundled libraries' .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} "${KOVRIN_PORTABLE_LIBS}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -Wl,--disable-new-dtags")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")

set(KOVRIN_WINDOW_SCALING ON CACHE BOOL "the program enlarges its window itself")
