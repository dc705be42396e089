#!/usr/bin/env bash
# Keeps the product's sources portable: what differs between systems sits in platform/ under
# posix/ or windows/. Two checks, each naming file:line (or the file) of what it refuses:
#   1. POSIX headers and calls anywhere else in the product's sources (channels, text, platform,
#      links, session, app, robot), less the files in scripts/posix-allowed.txt;
#   2. a MinGW-w64 syntax pass over the console's Qt-using sources (text, links, session, app and
#      platform's shared part) against Debian's Qt headers, with the include folders and
#      generated headers of a native build (its compile_commands.json), so anything Windows
#      lacks fails to compile.
#   scripts/check-portability.sh [NATIVE_BUILD_DIR]   (default build/dev: a build that compiles
#   each file alone; a unity build's database names only its combined units)
# PORTABILITY_SYNTAX=0 runs the first check only (the test command does, to stay within its
# time; the syntax pass costs about 3 minutes of compiler time on two cores).
# Tests, benchmarks and tools are Linux programs and are not checked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
native="${1:-}"
[ -n "$native" ] || native=build/dev
jobs="${JOBS:-$(nproc)}"
compiler=x86_64-w64-mingw32-g++-posix
work=build/portability
folders=(channels text platform links session app robot)

mapfile -t allowed < <(grep -v '^\s*#' scripts/posix-allowed.txt | awk 'NF { print $1 }')
is_allowed() {
    local file="$1" entry
    [[ "$file" =~ ^platform/(.+/)?(posix)/ ]] && return 0
    for entry in "${allowed[@]}"; do
        [ "$file" = "$entry" ] && return 0
    done
    return 1
}

posix_headers='#\s*include\s*<((unistd|termios|fcntl|poll|pty|dlfcn|pthread|signal|syslog|pwd|grp|glob|dirent|libgen|spawn|utmp|sched|semaphore|netdb|ifaddrs)\.h|(sys|netinet|arpa|net|linux)/)'
# Names that Qt's classes share (open, close, read, write, ...) count only as ::name(, the way
# this tree calls the system; names only POSIX has count in any form but as a member.
posix_calls='(::(open|close|read|write|pipe|pipe2|dup|dup2|fork|kill|poll|select|unlink|symlink|readlink|realpath|getpid|getuid|geteuid|isatty)|(^|[^A-Za-z0-9_.>:])(::)?(sigaction|sigemptyset|ioctl|fcntl|flock|fsync|fdatasync|ftruncate|tcgetattr|tcsetattr|tcdrain|cfmakeraw|openpty|posix_openpt|grantpt|unlockpt|ptsname|mkdtemp|mkstemp|getrusage|setrlimit|getrlimit|waitpid|execv|execvp|usleep))\s*\('

header_check() {
    local hits refused="" line
    hits="$(grep -rnE --include='*.cpp' --include='*.h' "$posix_headers|$posix_calls" "${folders[@]}" |
        grep -vE '^[^:]+:[0-9]+:\s*//' || true)"
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        is_allowed "${line%%:*}" || refused+="$line"$'\n'
    done <<<"$hits"
    if [ -n "$refused" ]; then
        echo "POSIX outside platform/*/posix (allowed only through scripts/posix-allowed.txt):" >&2
        printf '%s' "$refused" >&2
        return 1
    fi
}

syntax_check() {
    if [ ! -f "$native/compile_commands.json" ]; then
        echo "no $native/compile_commands.json: configure and build the native build first" >&2
        return 1
    fi
    rm -rf "$work"
    mkdir -p "$work/shim/SDL2"
    # Headers Debian keeps where MinGW does not look: QCustomPlot's, and SDL's configuration
    # (its Linux one: what it sets is the same API for a syntax check).
    ln -s /usr/include/qcustomplot.h "$work/shim/qcustomplot.h"
    ln -s /usr/include/x86_64-linux-gnu/SDL2/_real_SDL_config.h "$work/shim/SDL2/_real_SDL_config.h"
    cmake -DDATABASE="$root/$native/compile_commands.json" -DSOURCE_DIR="$root" \
        -DCOMPILER="$compiler" -DSHIM_DIR="$root/$work/shim" -DOUTPUT="$root/$work/checks" \
        -P cmake/WindowsSyntaxCommands.cmake
    local count
    count="$(find "$work/checks" -name '*.sh' | wc -l)"
    if [ "$count" -eq 0 ]; then
        echo "$native/compile_commands.json names none of the sources to check (a unity build?);" \
            "use a build that compiles each file alone, such as build/dev" >&2
        return 1
    fi
    # Every source is checked; each failure prints its source and the compiler's output.
    if ! find "$work/checks" -name '*.sh' -print0 |
        xargs -0 -P "$jobs" -n 1 sh -c 'sh "$1" >"$1.log" 2>&1 ||
            { echo "does not compile for Windows: $(head -1 "$1" | cut -c3-)"; cat "$1.log"; exit 1; }' _ >&2; then
        return 1
    fi
    echo "MinGW syntax check: $count sources compile for Windows"
}

header_check
echo "POSIX header and call check: no POSIX outside platform/*/posix but scripts/posix-allowed.txt"
if [ "${PORTABILITY_SYNTAX:-1}" = 1 ]; then
    syntax_check
else
    echo "MinGW syntax check: skipped (PORTABILITY_SYNTAX=0)"
fi
