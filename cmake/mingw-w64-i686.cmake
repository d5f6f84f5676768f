# Cross-compiles tovik.exe for 32-bit Windows, XP and later, the Windows whose DOS support runs
# the board, with Debian's mingw-w64.
set(TOVIK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
