#!/usr/bin/env bash
# The Windows core: builds what lies below Qt (channels/, platform's Qt-free core) and its tests
# with MinGW-w64 (preset windows-core), runs them under Wine and compares them with the native
# build: every test of those programs that the native build has must run and pass under Wine
# (tests/windows/wine-known-gaps.txt lists the few Wine skips, with the reason). Also runs the
# portability check (check-portability.sh) and the tests of the Windows imports check.
#   scripts/windows-core.sh [NATIVE_BUILD_DIR]   (default build/asan, else build/dev)
# The native build must have built channels_tests and platform_core_tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
native="${1:-}"
if [ -z "$native" ]; then
    native=build/asan
    [ -d "$native" ] || native=build/dev
fi
jobs="${JOBS:-$(nproc)}"
build=build/windows-core
# The test programs that exist on both sides and so must agree.
shared_tests=(tests/channels/channels_tests tests/platform/platform_core_tests)
# Windows' own, with no native counterpart.
windows_tests=(tests/platform/platform_windows_tests)

export WINEPREFIX="$root/$build/wine" WINEDEBUG=-all
# No Mono or Gecko installer prompts: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="

timings=()
timed() {
    local name="$1" start="$SECONDS"
    shift
    "$@"
    timings+=("$(printf '  %-22s %4d s' "$name" $((SECONDS - start)))")
}

build_windows() {
    cmake --preset windows-core >/dev/null
    cmake --build --preset windows-core -j "$jobs"
}

# One prefix per build folder, made once: later runs reuse it.
start_wine() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine wineboot --init >/dev/null 2>&1
    fi
    wineserver -w
}

run_windows_tests() {
    rm -rf "$build/test-results"
    ctest --preset windows-core -j "$jobs"
    # This prefix's server, and the services it started, end with the run.
    wineserver -k || true
}

# Full test names a native program lists: "Suite.Test", "Rows/Suite.Test/Row".
native_names() {
    "$native/$1" --gtest_list_tests | awk '
        /^[^ ]/ { suite = $1; next }
        /^  /   { print suite $1 }'
}

# Full names of the tests with the given result in a GoogleTest XML report ("completed" for
# run ones, "skipped"); `failures` instead lists the ones with a failure.
report_names() {
    awk -v want="$2" '
        function attribute(name,   pattern) {
            pattern = " " name "=\"[^\"]*\""
            if (!match($0, pattern)) return ""
            return substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
        }
        /<testcase / {
            current = attribute("classname") "." attribute("name")
            if (want != "failures" && attribute("result") == want) print current
        }
        /<failure / { if (want == "failures") print current }' "$1" | sort -u
}

compare() {
    local status=0 known
    known="$(grep -v '^\s*#' tests/windows/wine-known-gaps.txt | awk 'NF { print $1 }' | sort -u)"
    printf '%-28s %8s %8s %8s\n' "program" "native" "wine" "skipped"
    for program in "${shared_tests[@]}"; do
        local name report
        name="$(basename "$program")"
        report="$build/test-results/$name.xml"
        if [ ! -f "$report" ]; then
            echo "no Wine results for $name" >&2
            status=1
            continue
        fi
        local listed passed skipped failed missing unexpected
        listed="$(native_names "$program" | sort -u)"
        passed="$(report_names "$report" completed)"
        skipped="$(report_names "$report" skipped)"
        failed="$(report_names "$report" failures)"
        passed="$(comm -23 <(echo "$passed") <(echo "$failed"))"
        missing="$(comm -23 <(echo "$listed") <(echo "$passed"))"
        unexpected="$(comm -23 <(echo "$missing") <(echo "$known"))"
        printf '%-28s %8d %8d %8d\n' "$name" "$(grep -c . <<<"$listed")" \
            "$(grep -c . <<<"$passed")" "$(grep -c . <<<"$skipped" || true)"
        if [ -n "$(comm -12 <(echo "$missing") <(echo "$known"))" ]; then
            comm -12 <(echo "$missing") <(echo "$known") | sed 's/^/    known Wine gap: /'
        fi
        if [ -n "$unexpected" ]; then
            echo "$name: run natively but not passed under Wine:" >&2
            sed 's/^/    /' <<<"$unexpected" >&2
            status=1
        fi
    done
    for program in "${windows_tests[@]}"; do
        local name report
        name="$(basename "$program")"
        report="$build/test-results/$name.xml"
        printf '%-28s %8s %8d %8d\n' "$name" "-" \
            "$(report_names "$report" completed | grep -c . || true)" \
            "$(report_names "$report" skipped | grep -c . || true)"
    done
    return "$status"
}

for program in "${shared_tests[@]}"; do
    if [ ! -x "$native/$program" ]; then
        echo "the native build $native has no $program: build it first" >&2
        exit 1
    fi
done

# Its syntax pass reads build/dev's compile database: the native build here may be a unity
# build, whose database names only its combined units.
timed "portability check" "$root/scripts/check-portability.sh"
# The Windows console's deployed folder is checked by it; it is tested here, where MinGW is.
timed "imports check tests" "$root/tests/windows/imports_check_test.sh"
timed "windows build" build_windows
timed "wine start" start_wine
timed "windows tests" run_windows_tests
echo "Native ($native) and Wine tests compared:"
compare
echo "Windows core times:"
printf '%s\n' "${timings[@]}"
