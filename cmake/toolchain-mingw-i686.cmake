# 32-bit Windows (x86-win) with Debian's MinGW-w64 (g++-mingw-w64-i686-posix).
set(TOLVANE_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# GCC's i686 default is x87 arithmetic with 80-bit intermediates; SSE2 rounds every double as x86-64
# does, so the readouts match the other builds bit for bit, and the SSE2 kernels and the denormal
# guard are compiled in.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
