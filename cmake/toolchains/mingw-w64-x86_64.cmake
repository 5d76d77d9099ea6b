# Builds for 64-bit Windows with Debian's MinGW-w64 compiler (the POSIX-threads flavour, which
# std::thread needs). Libraries come from the MinGW sysroot and from the folders named in
# CMAKE_PREFIX_PATH (scripts/windows.sh builds libpng there); programs are linked statically, so
# quibor-spa.exe needs no DLL beyond those Windows has. Tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIBOR_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUIBOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIBOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIBOR_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUIBOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first, so nothing needs a DLL of the toolchain.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(QUIBOR_WINE NAMES wine wine64)
if(QUIBOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIBOR_WINE})
endif()
