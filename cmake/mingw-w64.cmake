# Cross-compiling the project's own programs for 64-bit Windows with Debian's MinGW-w64; the
# programs run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-libraries.cmake)

# The libraries cross-built by scripts/windows-deps.sh (Qt, SDL2, zstd, QCustomPlot): the console
# build (preset windows) names their prefix; the Windows core build (preset windows-core) has none.
set(TORVANE_WINDOWS_PREFIX "$ENV{TORVANE_WINDOWS_PREFIX}" CACHE PATH
    "The prefix scripts/windows-deps.sh built the Windows libraries into")
# Try-compiles read this file again: they see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVANE_WINDOWS_PREFIX)

if(TORVANE_WINDOWS_PREFIX)
    # The packages' folder, not the prefix itself: CMake re-roots a prefix path equal to a root
    # path into a path that does not exist (Qt's toolchain file does the same).
    list(APPEND CMAKE_FIND_ROOT_PATH ${TORVANE_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${TORVANE_WINDOWS_PREFIX}/lib/cmake)
    # Qt's tools (moc, uic, rcc) are the host's, of the same Qt version.
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
    # The zstd package's pkg-config file, and none of the Linux system's.
    set(ENV{PKG_CONFIG_LIBDIR} ${TORVANE_WINDOWS_PREFIX}/lib/pkgconfig)
    # Qt's DLLs link the GCC runtime as DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), so
    # the programs do too and ship them: one C++ runtime in the process, not a static copy in the
    # programs beside the one Qt uses.
else()
    # The GCC runtime linked in, so the test programs run under Wine without DLLs copied beside
    # them.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# Tests and test discovery run the programs through Wine.
find_program(TORVANE_WINE NAMES wine64 wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_WINE})
