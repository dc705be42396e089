#!/usr/bin/env bash
# The libraries the Windows console links, cross-built once per machine from Debian's own source
# packages with MinGW-w64 (posix threads): Qt 6.4.2 (qtbase, qtserialport, qtwebsockets) against
# the host's Qt 6.4.2 tools, SDL2, zstd and QCustomPlot, all as DLLs. Nothing but Debian's
# source packages is downloaded.
#   scripts/windows-deps.sh            builds what is missing; prints the prefix on its last line
#   scripts/windows-deps.sh --prefix   prints the prefix if the cache is complete, else fails
# The result is kept outside the build tree, in $TORVANE_WINDOWS_DEPS (default
# ~/.cache/torvane/windows-deps), in a folder named by the source versions, the compiler and
# the flags below, so a change to any of them builds anew and an unchanged machine never does.
# An interrupted build resumes at the library it stopped in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
cache_root="${TORVANE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/torvane/windows-deps}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

sources=(qt6-base qt6-serialport qt6-websockets libsdl2 libzstd qcustomplot)

# What Qt is built with: shared, no examples or tests, only the bundled third-party libraries
# (Debian's repack keeps zlib, pcre2, harfbuzz, freetype, png and jpeg). The repack removed
# wintab, so no tablet events; "no OpenGL" must be said as INPUT_opengl, as FEATURE_opengl=OFF
# leaves dynamic GL on. SQL, D-Bus and the OpenGL widgets are not linked by the console.
qtbase_flags=(
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_tabletevent=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_openssl=OFF
)
sdl_flags=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF)
zstd_flags=(-DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=ON -DZSTD_BUILD_STATIC=OFF
    -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=ON)

say() { printf '[windows-deps %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

have_source_entries() {
    apt-get source --print-uris qt6-base >/dev/null 2>&1
}

# The source entries that match the binary ones ("deb-src" beside Debian's own "deb").
add_source_entries() {
    local list=/etc/apt/sources.list.d/torvane-debian-src.sources
    say "adding Debian's source entries ($list)"
    "${sudo_cmd[@]}" tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    "${sudo_cmd[@]}" apt-get update -qq
}

source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'
}

cache_key() {
    {
        for s in "${sources[@]}"; do echo "$s $(source_version "$s")"; done
        x86_64-w64-mingw32-g++-posix -dumpfullversion
        dpkg-query -W -f='${Version}\n' qt6-base-dev
        printf '%s\n' "${qtbase_flags[@]}" "${sdl_flags[@]}" "${zstd_flags[@]}"
        cat "$root/cmake/mingw-w64-libraries.cmake" "$root/cmake/windows/qcustomplot/CMakeLists.txt"
    } | sha256sum | cut -c1-16
}

prefix_if_complete() {
    have_source_entries || return 1
    local prefix
    prefix="$cache_root/$(cache_key)"
    [ -f "$prefix/.complete" ] || return 1
    echo "$prefix"
}

if [ "${1:-}" = "--prefix" ]; then
    prefix_if_complete
    exit
fi

start_all=$SECONDS
have_source_entries || add_source_entries
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build qt6-base-dev qt6-base-dev-tools \
    qt6-base-private-dev >/dev/null

key="$(cache_key)"
prefix="$cache_root/$key"
work="$cache_root/$key.work"
mkdir -p "$prefix" "$work/src"
if [ -f "$prefix/.complete" ]; then
    say "already built: $prefix"
    echo "$prefix"
    exit 0
fi
say "building into $prefix ($jobs jobs)"
summary=()

# Unpacks a source package once into $work/src/<name>; prints the folder.
unpack() {
    local name="$1" dir="$work/src/$1"
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir" "$work/dl-$name"
        mkdir -p "$work/dl-$name"
        # The newest version the source entries list, else an older one they still list (a
        # mirror may lack a security update's sources).
        local version unpacked=""
        for version in $(apt-cache showsrc "$name" | awk '/^Version:/ { print $2 }' | sort -urV); do
            if (cd "$work/dl-$name" && apt-get source -qq "$name=$version" >/dev/null 2>&1); then
                [ "$version" = "$(source_version "$name")" ] ||
                    say "$name: $(source_version "$name") cannot be had, unpacked $version" >&2
                unpacked="$(find "$work/dl-$name" -mindepth 1 -maxdepth 1 -type d | head -n1)"
                break
            fi
        done
        if [ -z "$unpacked" ]; then
            say "$name: no version of its source package can be downloaded; unpack its sources" \
                "into $dir yourself and create $dir/.unpacked" >&2
            exit 1
        fi
        mv "$unpacked" "$dir"
        rm -rf "$work/dl-$name"
        touch "$dir/.unpacked"
    fi
    echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix, once.
build_one() {
    local name="$1" src="$2" toolchain="$3"
    shift 3
    local stamp="$prefix/.built-$name" start=$SECONDS
    if [ -f "$stamp" ]; then
        say "$name: already built"
        return
    fi
    say "$name: configuring"
    cmake -G Ninja -S "$src" -B "$work/build-$name" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
        >"$work/$name-configure.log" 2>&1 || { tail -n 40 "$work/$name-configure.log"; exit 1; }
    say "$name: building (log: $work/$name-build.log)"
    # Ninja's progress lines, one in a hundred, so a long build shows that it moves.
    if ! cmake --build "$work/build-$name" -j "$jobs" 2>&1 | tee "$work/$name-build.log" |
        awk '/^\[[0-9]+\/[0-9]+\]/ { n++; if (n % 100 == 1) { print "  " $1; fflush() } }'; then
        tail -n 40 "$work/$name-build.log"
        exit 1
    fi
    grep -q "FAILED:" "$work/$name-build.log" && { tail -n 40 "$work/$name-build.log"; exit 1; }
    cmake --install "$work/build-$name" >"$work/$name-install.log" 2>&1
    rm -rf "$work/build-$name"
    touch "$stamp"
    summary+=("$(printf '  %-14s %5d s' "$name" $((SECONDS - start)))")
    say "$name: done in $((SECONDS - start)) s"
}

mingw_toolchain="$root/cmake/mingw-w64-libraries.cmake"
# Each source is unpacked in an assignment of its own, so one that cannot be had ends the script.
qtbase_src="$(unpack qt6-base)"
build_one qtbase "$qtbase_src" "$mingw_toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qtbase_flags[@]}"
qt_toolchain="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
serialport_src="$(unpack qt6-serialport)"
build_one qtserialport "$serialport_src" "$qt_toolchain" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
websockets_src="$(unpack qt6-websockets)"
build_one qtwebsockets "$websockets_src" "$qt_toolchain" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
sdl_src="$(unpack libsdl2)"
build_one sdl2 "$sdl_src" "$mingw_toolchain" "${sdl_flags[@]}"
zstd_src="$(unpack libzstd)"
build_one zstd "$zstd_src/build/cmake" "$mingw_toolchain" "${zstd_flags[@]}"
qcustomplot_src="$(unpack qcustomplot)"
build_one qcustomplot "$root/cmake/windows/qcustomplot" "$qt_toolchain" \
    -DQCUSTOMPLOT_SOURCE_DIR="$qcustomplot_src"

{
    for s in "${sources[@]}"; do echo "$s $(source_version "$s")"; done
} >"$prefix/.complete"
rm -rf "$work"
say "built in $((SECONDS - start_all)) s, $(du -sh "$prefix" | cut -f1) installed:"
printf '%s\n' "${summary[@]}"
cat "$prefix/.complete"
echo "$prefix"
