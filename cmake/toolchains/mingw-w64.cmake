# Cross-compiling for Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-x86-64,
# g++-mingw-w64-i686). Included by mingw-w64-x86_64.cmake and mingw-w64-i686.cmake, which set
# ZELT_MINGW_TRIPLE; use one of those as the toolchain file:
#   cmake -S . -B build-win64 -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${ZELT_MINGW_TRIPLE})

set(CMAKE_C_COMPILER ${ZELT_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELT_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${ZELT_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also from the prefixes given (an unpacked COMLINK zip).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
