# 64-bit Windows (x86_64) with MinGW-w64.
set(ZELT_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
