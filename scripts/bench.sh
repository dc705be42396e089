#!/usr/bin/env bash
# Builds the benchmarks (preset "bench": Release, no tests) and runs them all, one after the
# other. Everything they send goes to 127.0.0.1. Output goes to the terminal and to
# build/bench/results/<time>.txt.
#   scripts/bench.sh            all benchmarks
#   scripts/bench.sh udp bulk   only those whose target name contains one of the words
# Needs: the packages of scripts/install-deps.sh; Xvfb (xvfb-run) for the start-up benchmark.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
jobs="${BENCH_JOBS:-2}"

window_benches=(udp_ingest_bench serial_latency_bench bulk_ingest_bench replay_bench drive_latency_bench let_go_bench)
library_benches=(feed_bench recording_format_bench recording_csv_bench mcap_export_bench session_recording_bench traffic_log_bench gamepad_latency_bench plot_redraw_bench replay_memory_bench live_view_bench)

wanted() {
    [ $# -eq 1 ] && return 0
    local name="$1" word
    shift
    for word in "$@"; do
        [[ "$name" == *"$word"* ]] && return 0
    done
    return 1
}

cd "$root"
cmake --preset bench >/dev/null
# Build only the benchmark targets this tree defines.
available="$(cmake --build --preset bench --target help | sed -n 's/^\([a-z_]*\): .*/\1/p')"
targets=()
missing=()
for target in "${library_benches[@]}" "${window_benches[@]}" startup_bench; do
    if grep -qx "$target" <<<"$available"; then
        targets+=("$target")
    else
        missing+=("$target")
    fi
done
# The window benchmarks need the window's targets, the start-up one X11 as well.
[ ${#missing[@]} -eq 0 ] || echo "not defined in this tree, skipped: ${missing[*]}"
cmake --build --preset bench --target "${targets[@]}" -j "$jobs"

mkdir -p "$build/results"
log="$build/results/$(date -u +%Y%m%dT%H%M%SZ).txt"
export QT_QPA_PLATFORM=offscreen

failed=0
{
    echo "== machine"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores"
    echo "memory: $(free -m | awk '/^Mem:/ {print $2}') MiB; kernel $(uname -r)"
    echo "qt: $(qtpaths6 --qt-version 2>/dev/null || echo unknown); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "commit: $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD -- || echo ' (with local changes)')"
    for target in "${targets[@]}"; do
        wanted "$target" "$@" || continue
        echo
        echo "== $target"
        status=0
        case "$target" in
        startup_bench)
            if command -v xvfb-run >/dev/null; then
                # A black root lets the benchmark tell a drawn window from an empty one.
                xvfb-run -a -s "-screen 0 1280x1024x24 -br" "$build/bench/$target" || status=$?
            else
                echo "skipped: xvfb-run is not installed"
            fi
            ;;
        *) "$build/bench/$target" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2) || status=$? ;;
        esac
        [ "$status" -eq 0 ] || { echo "$target exited with status $status"; failed=1; }
    done
    echo
    echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
    exit "$failed"
} 2>&1 | tee "$log"
echo "results: $log"
