#!/usr/bin/env bash
# Takes docs/screenshot.png: the console under Xvfb showing live telemetry from the simulated
# robot over both links (the status bar shows their health), with the motors driven by a
# set-point datagram. Needs a Release build in build/release (scripts/run.sh makes one),
# python3 and the packages xvfb, x11-apps and imagemagick.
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

# Both links live: UDP to the robot's port, and the robot's pseudo-terminal opened at start.
printf '[Main]\r\nCBAutoOpen_Checked=1\r\nEditSerialName_Text=%s\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=0\r\nFMain_Top=0\r\n' \
    "$work/robot-tty" "$robot_port" "$console_port" > "$work/config.ini"
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --pty-link "$work/robot-tty" --quiet &
robot_pid=$!
sleep 1
# Drive both motors toward 1500, as "Go" would, from the console's own port: the robot
# answers where commands come from, so its telemetry keeps coming to the console. A gentle
# acceleration (10: 15 s to full speed) lets the "Data" page's plot show the motors ramping
# up and the battery sagging under the load.
python3 -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.sendto(b"S000A05DCS010A05DC", ("127.0.0.1", int(sys.argv[2])))' "$console_port" "$robot_port"
(cd "$work" && DISPLAY="$display" "$build/app/torvane") &
console_pid=$!
sleep 20

xwd -root -display "$display" | convert xwd:- -crop 729x510+0+0 +repage "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
