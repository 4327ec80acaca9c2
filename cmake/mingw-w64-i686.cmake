# Cross-compiles the native Windows 32-bit (i686) console program with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-tools.cmake)
# The reading loops look at 16 bytes at once with SSE2, which every x86 processor that runs a
# current Windows has.
set(CMAKE_CXX_FLAGS_INIT "-msse2")
# The image is linked for a fixed base and carries no relocations, so the loader cannot move it:
# a report's addresses are the real ones, the same in every run.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
       " -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase -Wl,--disable-reloc-section")
