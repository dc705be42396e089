#!/usr/bin/env bash
# Installs what is missing, builds the console and the simulated robot, starts the robot on
# loopback and the console in a demo working directory whose config.ini aims at it.
# Quitting the console stops the robot.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target torvane torvane-robot

robot_port=4210
console_port=9632
demo="$root/demo"
mkdir -p "$demo"
if [ ! -f "$demo/config.ini" ]; then
    # The console fills in the other settings when it closes.
    printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\n' \
        "$robot_port" "$console_port" > "$demo/config.ini"
fi

"$build/robot/torvane-robot" --udp-port "$robot_port" --console "127.0.0.1:$console_port" --quiet &
robot_pid=$!
trap 'kill "$robot_pid" 2>/dev/null || true; wait "$robot_pid" 2>/dev/null || true' EXIT

cd "$demo"
"$build/app/torvane"
