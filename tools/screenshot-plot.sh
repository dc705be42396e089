#!/usr/bin/env bash
# Takes docs/images/plot-channels.png: the "Data" page's plot under Xvfb with openbox, beside the
# simulated robot sending its six channels while both motors ramp up. The default map puts the
# motors on the left axis and the battery volts on the right, on their own; channels.ini names
# the current, the encoder and the temperature and plots the current beside the motors (the
# other two are in the legend, to be ticked).
# Needs a build of both programs (build/dev unless given), python3 and the packages xvfb,
# openbox and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"
work="$(mktemp -d)"
display=":94"
robot_port=4341
console_port=9763

cleanup() {
    # The console saves its settings as it quits: let it, before its folder goes.
    kill "${console_pid:-}" 2>/dev/null || true
    wait "${console_pid:-}" 2>/dev/null || true
    kill "${robot_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 760x680x24 -nolisten tcp &
xvfb_pid=$!
sleep 2
DISPLAY="$display" openbox &
wm_pid=$!
sleep 1

printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=0\r\nFMain_Top=0\r\nFMain_Width=729\r\nFMain_Height=600\r\nPageControl_ActivePage=TabData\r\n' \
    "$robot_port" "$console_port" > "$work/config.ini"
cat > "$work/channels.ini" <<'INI'
[I]
name=Current
unit=mA
plot=yes

[P]
name=Encoder

[T]
name=Temperature
unit=°C
scale=0.1
decimals=1
INI
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --more-channels --quiet &
robot_pid=$!
sleep 1
# Drive both motors toward 1500, as "Go" would, from the console's own port: the robot answers
# where commands come from, so its telemetry keeps coming to the console. A gentle acceleration
# (10: 15 s to full speed) shows the motors ramping up and the current following them.
python3 -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.sendto(b"S000A05DCS010A05DC", ("127.0.0.1", int(sys.argv[2])))' "$console_port" "$robot_port"
(cd "$work" && DISPLAY="$display" "$build/app/torvane") &
console_pid=$!
sleep 20

DISPLAY="$display" import -window root "$work/root.png"
# The window with its frame; the rest of the screen is empty.
convert "$work/root.png" -crop 731x628+0+0 +repage "$root/docs/images/plot-channels.png"
echo "wrote docs/images/plot-channels.png"
