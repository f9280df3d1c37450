# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake ...
# The runtime libraries are linked statically, so the plug-in and the app need
# nothing beside them; Wine runs what the build and the tests must run.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR AMD64)

set (murel_mingw x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${murel_mingw}-gcc-posix)
set (CMAKE_CXX_COMPILER ${murel_mingw}-g++-posix)
set (CMAKE_RC_COMPILER ${murel_mingw}-windres)
set (CMAKE_AR ${murel_mingw}-gcc-ar-posix CACHE FILEPATH "")
set (CMAKE_RANLIB ${murel_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set (CMAKE_FIND_ROOT_PATH /usr/${murel_mingw})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

foreach (kind EXE SHARED MODULE)
    set (CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

# Debian puts no wine64 on PATH; this is its 64-bit loader.
find_program (MUREL_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if (MUREL_WINE)
    set (CMAKE_CROSSCOMPILING_EMULATOR "${MUREL_WINE}")
endif()
