# 32-bit Windows (i686) with MinGW-w64.
set(ZELT_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
