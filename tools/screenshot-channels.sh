#!/usr/bin/env bash
# Takes docs/images/channels-page.png: the console's "Channels" page under Xvfb with openbox,
# beside the simulated robot sending its extra channels with the heater fault on, so the motor
# temperature crosses the limit channels.ini gives it and raises an alarm. Needs a build of
# both programs (build/dev unless given) and the packages xvfb, openbox and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"
work="$(mktemp -d)"
display=":93"
robot_port=4331
console_port=9753

cleanup() {
    # The console saves its settings as it quits: let it, before its folder goes.
    kill "${console_pid:-}" 2>/dev/null || true
    wait "${console_pid:-}" 2>/dev/null || true
    kill "${robot_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 900x640x24 -nolisten tcp &
xvfb_pid=$!
sleep 2
DISPLAY="$display" openbox &
wm_pid=$!
sleep 1

printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=0\r\nFMain_Top=0\r\nFMain_Width=860\r\nFMain_Height=600\r\nPageControl_ActivePage=TabChannels\r\n' \
    "$robot_port" "$console_port" > "$work/config.ini"
cat > "$work/channels.ini" <<'INI'
[I]
name=Current
unit=mA
plot=yes
high=3000

[P]
name=Encoder

[T]
name=Motor temperature
unit=°C
scale=0.1
decimals=1
plot=yes
high=80
hysteresis=2
min_duration_ms=1000
INI
"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" \
    --heat --quiet &
robot_pid=$!
sleep 1
(cd "$work" && DISPLAY="$display" "$build/app/torvane") &
console_pid=$!
sleep 16

DISPLAY="$display" import -window root "$root/docs/images/channels-page.png"
echo "wrote docs/images/channels-page.png"
