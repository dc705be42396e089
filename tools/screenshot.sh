#!/usr/bin/env bash
# Takes docs/screenshot.png: the console under Xvfb showing live telemetry from the simulated
# robot, with the motors driven through the robot's pseudo-terminal. Needs a Release build in
# build/release (scripts/run.sh makes one) and the packages xvfb, x11-apps and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
work="$(mktemp -d)"
display=":97"
robot_port=4310
console_port=9732

cleanup() {
    kill "${console_pid:-}" "${robot_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 760x560x24 -nolisten tcp &
xvfb_pid=$!
sleep 2

printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=0\r\nFMain_Top=0\r\n' \
    "$robot_port" "$console_port" > "$work/config.ini"
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --pty-link "$work/robot-tty" --quiet &
robot_pid=$!
(cd "$work" && DISPLAY="$display" "$build/app/torvane") &
console_pid=$!
sleep 3

# Drive both motors toward 1500, as "Go" would, through the robot's serial side.
printf 'S006405DCS016405DC' > "$work/robot-tty"
sleep 3
xwd -root -display "$display" | convert xwd:- -crop 729x510+0+0 +repage "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
