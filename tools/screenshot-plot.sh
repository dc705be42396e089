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
display=":94"
robot_port=4341
console_port=9763
source "$root/tools/screenshot-desktop.sh"

start_desktop "$display" 760x680 openbox
write_console_config "$robot_port" "$console_port" FMain_Left=0 FMain_Top=0 FMain_Width=729 \
    FMain_Height=600 PageControl_ActivePage=TabData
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
# The current follows the motors.
drive_motors "$console_port" "$robot_port"
start_console "$build" "$display"
sleep 20

DISPLAY="$display" import -window root "$work/root.png"
# The window with its frame; the rest of the screen is empty.
convert "$work/root.png" -crop 731x628+0+0 +repage "$root/docs/images/plot-channels.png"
echo "wrote docs/images/plot-channels.png"
