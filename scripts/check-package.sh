#!/usr/bin/env bash
# Builds the Debian package and checks it as the next machine would get it:
#   - its Depends were computed (by dpkg-shlibdeps) and apt can satisfy them here;
#   - it holds the two programs, the menu entry, the icon in every size plus a scalable one,
#     the AppStream metadata, both manual pages and the copyright file, all under /usr;
#   - extracted into a scratch folder, `torvane --version` and `torvane-robot --help` run from
#     there and the programs find every library they need;
#   - the menu entry and the metadata validate, and the manual pages render without a warning.
# Usage: scripts/check-package.sh [build folder]
# Without a folder it configures and builds the release preset in build/release; with one it
# packages that configured folder, built first if anything changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

fail() {
    echo "check-package: $*" >&2
    exit 1
}

build="${1:-}"
if [ -z "$build" ]; then
    build="$root/build/release"
    cmake --preset release
fi
build="$(cd "$build" && pwd)"
# cpack installs what is built; this brings it up to date (nothing to do after a full build).
cmake --build "$build" -j "$(nproc)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
deb="$build/torvane_${version}_$(dpkg --print-architecture).deb"
rm -f "$build"/torvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || fail "cpack wrote no $deb"
echo "package: $deb"

# The control fields, and dependencies this machine's apt can satisfy.
[ "$(dpkg-deb -f "$deb" Package)" = torvane ] || fail "the package is not named torvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6core6 libqt6widgets6 libqt6network6 libqt6serialport6 libqcustomplot2.1-qt6 libc6; do
    grep -qE "(^|, )$library( |,|\$)" <<<"$depends" || fail "Depends lacks $library: '$depends'"
done
echo "depends: $depends"
apt-get install --simulate --no-install-recommends "$deb" >/dev/null ||
    fail "apt cannot install $deb here"

# Nothing outside /usr, and every file that makes the programs at home on the desktop.
outside="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
usr="$scratch/usr"

mapfile -t desktop_files < <(find "$usr/share/applications" -name '*.desktop')
[ ${#desktop_files[@]} -eq 1 ] || fail "expected one menu entry, found ${#desktop_files[@]}"
app_id="$(basename "${desktop_files[0]}" .desktop)"
expected=(
    bin/torvane
    bin/torvane-robot
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    share/icons/hicolor/scalable/apps/torvane.svg
    share/man/man1/torvane.1.gz
    share/man/man1/torvane-robot.1.gz
    share/doc/torvane/copyright
)
for size in 16 32 48 64 128 256; do
    icon="share/icons/hicolor/${size}x${size}/apps/torvane.png"
    expected+=("$icon")
    [ ! -f "$usr/$icon" ] || file "$usr/$icon" | grep -q "PNG image data, $size x $size," ||
        fail "$icon is not $size x $size pixels"
done
for path in "${expected[@]}"; do
    [ -f "$usr/$path" ] || fail "the package lacks /usr/$path"
done
grep -q '^Icon=torvane$' "${desktop_files[0]}" || fail "the menu entry does not name the icon torvane"
grep -q 'GPL-3' "$usr/share/doc/torvane/copyright" || fail "the copyright file names no licence"

# The programs run from the extracted files, with the system's libraries only.
for program in torvane torvane-robot; do
    missing="$(ldd "$usr/bin/$program" | grep 'not found' || true)"
    [ -z "$missing" ] || fail "$program misses libraries: $missing"
done
export QT_QPA_PLATFORM=offscreen
first_line="$("$usr/bin/torvane" --version | head -n 1)"
[ "$first_line" = "torvane $version" ] || fail "torvane --version said '$first_line'"
first_line="$("$usr/bin/torvane-robot" --version | head -n 1)"
[ "$first_line" = "torvane-robot $version" ] || fail "torvane-robot --version said '$first_line'"
"$usr/bin/torvane-robot" --help | grep -q -- '--udp-port' || fail "torvane-robot --help lists no options"
"$usr/bin/torvane" --help | grep -q -- '--version' || fail "torvane --help lists no options"

# The menu entry and the metadata, alone and together.
desktop-file-validate "${desktop_files[0]}"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
appstreamcli validate-tree --no-net "$scratch" >/dev/null

# The manual pages render at 80 columns without a single troff warning, and name this version.
for page in "$usr"/share/man/man1/*.1.gz; do
    warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    zcat "$page" | grep -q "^\.TH .*\"Torvane $version\"" || fail "$(basename "$page") is not of $version"
done

echo "package checked: $(basename "$deb")"
