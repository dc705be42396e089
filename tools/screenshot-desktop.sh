# What the screenshot scripts share; they source it after setting `root`. A scratch folder
# ($work) that goes when the script ends, with the programs started here:
#   start_desktop DISPLAY SIZE [openbox]  an X server (Xvfb, SIZE as 760x560) on DISPLAY, and
#                                         the window manager openbox on it when asked;
#   write_console_config ROBOT_PORT CONSOLE_PORT [KEY=VALUE ...]
#                                         $work/config.ini aiming the console at the robot on
#                                         loopback, with the window's settings given;
#   drive_motors CONSOLE_PORT ROBOT_PORT  both motors toward 1500, as "Go" would;
#   start_console BUILD DISPLAY           the console in $work.
work="$(mktemp -d)"

cleanup() {
    # The console saves its settings as it quits: let it, before its folder goes.
    kill "${console_pid:-}" 2>/dev/null || true
    wait "${console_pid:-}" 2>/dev/null || true
    kill "${robot_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_desktop() {
    Xvfb "$1" -screen 0 "$2x24" -nolisten tcp &
    xvfb_pid=$!
    sleep 2
    if [ "${3:-}" = openbox ]; then
        DISPLAY="$1" openbox &
        wm_pid=$!
        sleep 1
    fi
}

write_console_config() {
    local robot_port="$1" console_port="$2" entry
    shift 2
    printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\n' \
        "$robot_port" "$console_port" > "$work/config.ini"
    for entry in "$@"; do
        printf '%s\r\n' "$entry" >> "$work/config.ini"
    done
}

# From the console's own port: the robot answers where commands come from, so its telemetry
# keeps coming to the console. A gentle acceleration (10: 15 s to full speed) lets a plot show
# the motors ramping up.
drive_motors() {
    python3 -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.sendto(b"S000A05DCS010A05DC", ("127.0.0.1", int(sys.argv[2])))' "$1" "$2"
}

start_console() {
    (cd "$work" && DISPLAY="$2" "$1/app/torvane") &
    console_pid=$!
}
