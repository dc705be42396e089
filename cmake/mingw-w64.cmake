# Cross-compiling the project's own programs for 64-bit Windows with Debian's MinGW-w64; the
# programs run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-libraries.cmake)

# The GCC runtime linked in, so the test programs run under Wine without DLLs copied beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and test discovery run the programs through Wine.
find_program(TORVANE_WINE NAMES wine64 wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_WINE})
