#!/usr/bin/env bash
# Takes docs/screenshot.png: the console under Xvfb showing live telemetry from the simulated
# robot over both links (the status bar shows their health), with the motors driven by a
# set-point datagram. Needs a Release build in build/release (scripts/run.sh makes one),
# python3 and the packages xvfb, x11-apps and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
display=":97"
robot_port=4310
console_port=9732
source "$root/tools/screenshot-desktop.sh"

start_desktop "$display" 760x560

# Both links live: UDP to the robot's port, and the robot's pseudo-terminal opened at start.
write_console_config "$robot_port" "$console_port" CBAutoOpen_Checked=1 \
    "EditSerialName_Text=$work/robot-tty" FMain_Left=0 FMain_Top=0
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --pty-link "$work/robot-tty" --quiet &
robot_pid=$!
sleep 1
# The "Data" page's plot shows the motors ramping up and the battery sagging under the load.
drive_motors "$console_port" "$robot_port"
start_console "$build" "$display"
sleep 20

xwd -root -display "$display" | convert xwd:- -crop 729x510+0+0 +repage "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
