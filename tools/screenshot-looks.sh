#!/usr/bin/env bash
# Takes the window's screenshots in both looks: for each of light and dark, the "Data" page at
# the design size, the smallest size and 1280 × 800, the "Channels" and "Config" pages at the
# design size, and the design size at 150 % and 200 % display scale (QT_SCALE_FACTOR), beside
# the simulated robot driving its motors. Writes look-<look>-<what>.png into the folder given
# (docs/images unless given). Needs a build of both programs (build/dev unless given), python3,
# xdotool and the packages xvfb and imagemagick. A third argument takes another console program
# (an older build, for pictures to compare); TORVANE_SCREENSHOT_LOOKS="light" takes one look.
#   tools/screenshot-looks.sh [BUILD [FOLDER [CONSOLE_PROGRAM]]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"
out="$(mkdir -p "${2:-$root/docs/images}" && cd "${2:-$root/docs/images}" && pwd)"
console="${3:-$build/app/torvane}"
display="${TORVANE_SCREENSHOT_DISPLAY:-:61}"
robot_port=4361
console_port=9761
source "$root/tools/screenshot-desktop.sh"

start_desktop "$display" 2600x1800
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --more-channels --quiet &
robot_pid=$!
sleep 1

# shot NAME LOOK SCALE WIDTH HEIGHT PAGE [X Y]: with X Y, a click there (in design pixels) first.
shot() {
    local name="$1" look="$2" scale="$3" width="$4" height="$5" page="$6" window
    write_console_config "$robot_port" "$console_port" FMain_Left=0 FMain_Top=0 \
        "FMain_Width=$width" "FMain_Height=$height" "PageControl_ActivePage=$page"
    printf '[Look]\r\nColours=%s\r\n' "$look" > "$work/window.ini"
    # Before the console holds its port (the robot answers there), and anew each time: the
    # console stops the robot as it quits.
    drive_motors "$console_port" "$robot_port"
    (cd "$work" && DISPLAY="$display" QT_SCALE_FACTOR="$scale" "$console") &
    console_pid=$!
    sleep 8
    window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Torvane$' | head -n 1)"
    if [ $# -ge 8 ]; then
        DISPLAY="$display" xdotool mousemove --window "$window" "$7" "$8" click 1
        sleep 1
    fi
    DISPLAY="$display" import -window "$window" "$out/look-$look-$name.png"
    kill "$console_pid"
    wait "$console_pid" || true
    console_pid=""
    echo "wrote $out/look-$look-$name.png"
}

for look in ${TORVANE_SCREENSHOT_LOOKS:-light dark}; do
    shot data "$look" 1 729 510 TabData
    shot data-go "$look" 1 729 510 TabData 594 178
    shot data-driving "$look" 1 729 510 TabData 624 206
    shot data-smallest "$look" 1 690 460 TabData
    shot data-1280x800 "$look" 1 1280 800 TabData
    shot channels "$look" 1 729 510 TabChannels
    shot config "$look" 1 729 510 TabConfig
    shot data-150 "$look" 1.5 729 510 TabData
    shot data-200 "$look" 2 729 510 TabData
done
