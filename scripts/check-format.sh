#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted as .clang-format says, without changing
# anything; names each file that is not and exits non-zero if there is one.
# Uses clang-format-14 (Debian 12's); CLANG_FORMAT names another binary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
clang_format="${CLANG_FORMAT:-clang-format-14}"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
# One run over all files; each place that differs is reported as "<file>:<line>:<col>: error".
report="$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1 >/dev/null)" && status=0 || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)

if [ "$status" -ne 0 ] || [ ${#unformatted[@]} -ne 0 ]; then
    [ ${#unformatted[@]} -ne 0 ] || echo "$report"
    printf 'not formatted: %s\n' "${unformatted[@]}"
    echo "${#unformatted[@]} of ${#files[@]} C++ files need clang-format (run: $clang_format -i <file>)"
    exit 1
fi
echo "all ${#files[@]} C++ files are formatted"
