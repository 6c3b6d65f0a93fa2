# 64-bit Windows (x86_64-win) with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
set(TOLVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
