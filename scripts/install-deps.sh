#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt (as root, or through sudo).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
mapfile -t packages < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
# Debian's nodejs comes without npm; a nodejs from elsewhere may carry its own, which Debian's
# npm package would conflict with.
if ! command -v npm >/dev/null 2>&1; then
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends npm
fi
