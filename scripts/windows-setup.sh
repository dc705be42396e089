#!/usr/bin/env bash
# The Windows setup program and portable zip from nothing, on Debian 12: installs the Debian
# packages (install-deps.sh), builds the Windows libraries once per machine (windows-deps.sh,
# about an hour the first time), then builds, deploys, checks and packs both programs
# (windows-package.sh) into build/windows-setup/:
#   Torvane-<version>-setup.exe and Torvane-<version>-windows-x64.zip
#   scripts/windows-setup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/windows-deps.sh"
"$root/scripts/windows-package.sh"
