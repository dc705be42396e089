#!/usr/bin/env bash
# Takes docs/images/channels-page.png: the console's "Channels" page under Xvfb with openbox,
# beside the simulated robot sending its extra channels with the heater fault on, so the motor
# temperature crosses the limit channels.ini gives it and raises an alarm. Needs a build of
# both programs (build/dev unless given) and the packages xvfb, openbox and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/dev}" && pwd)"
display=":93"
robot_port=4331
console_port=9753
source "$root/tools/screenshot-desktop.sh"

start_desktop "$display" 900x640 openbox
write_console_config "$robot_port" "$console_port" FMain_Left=0 FMain_Top=0 FMain_Width=860 \
    FMain_Height=600 PageControl_ActivePage=TabChannels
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
start_console "$build" "$display"
sleep 16

DISPLAY="$display" import -window root "$root/docs/images/channels-page.png"
echo "wrote docs/images/channels-page.png"
