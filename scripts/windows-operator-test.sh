#!/usr/bin/env bash
# The Windows console as an operator meets it, under Wine on an X server of its own (Xvfb) with a
# window manager (openbox), driven with xdotool: the setup program installs silently into a fresh
# Wine prefix and is listed there as installed; the Start-menu entry starts the console in the
# user's own folder; the Linux simulated robot sends it telemetry on loopback and the readouts
# move; Go reaches the robot, Escape gives the repeated stops, closing the window stops; config.ini
# is written at close with CR LF, in that folder only, and the next start uses it; logging off
# (Wine's end of session) stops the robot; a Wine COM port mapped to the robot's pseudo-terminal
# carries Send Serial and the stop out, and telemetry in where Wine tells Qt's serial port of
# incoming bytes (tests/windows/comm_wait_probe.c; Wine 8 does not, and that check says SKIPPED);
# the uninstaller removes the program and its menu entry and leaves config.ini. Screenshots of
# each state go to the output folder.
#   scripts/windows-operator-test.sh SETUP_EXE NATIVE_TORVANE_ROBOT OUTPUT_FOLDER
# Sends only to 127.0.0.1, on ports the system picks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
setup="$(realpath "$1")" robot_program="$(realpath "$2")" out="$(realpath -m "$3")"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
pids=()

say() { printf '[windows-operator %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
check() { # check "what" command...
    local what="$1"
    shift
    if "$@"; then say "ok: $what"; else fail "$what"; fi
}
cleanup() {
    wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_udp_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Polls `condition` every 0.2 s for at most `seconds`.
wait_for() {
    local seconds="$1" tries
    shift
    for ((tries = seconds * 5; tries > 0; tries--)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# --- the desktop
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
shot() { import -display "$DISPLAY" -window root "$out/$1.png"; }

# --- install
say "new Wine prefix"
wine wineboot --init >/dev/null 2>&1
wineserver -w
windows_user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
local_data="$WINEPREFIX/drive_c/users/$windows_user/AppData/Local"
program_folder="$local_data/Programs/Torvane"
data_folder="$local_data/Torvane"
start_menu="$WINEPREFIX/drive_c/users/$windows_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Torvane.lnk"
say "silent install"
start=$SECONDS
wine "$setup" /S
wineserver -w
say "installed in $((SECONDS - start)) s"
check "the program is installed per user" test -f "$program_folder/torvane.exe"
check "the Start menu has the entry" test -f "$start_menu"
check "Wine's list of installed programs names Torvane" \
    grep -q '^Torvane|' <(wine uninstaller --list 2>/dev/null | tr -d '\r')

# --- the robot on loopback, telemetry to the console's port
console_port="$(free_udp_port)"
"$robot_program" --udp-port 0 --console "127.0.0.1:$console_port" --rate 20 >"$work/robot.log" 2>&1 &
robot_pid=$!
pids+=($robot_pid)
wait_for 10 grep -q "commands on UDP" "$work/robot.log" || { cat "$work/robot.log"; exit 1; }
robot_port="$(sed -n 's/.*commands on UDP 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/robot.log")"
say "robot on 127.0.0.1:$robot_port, console on 127.0.0.1:$console_port"
# What the operator would type into the "UDP" fields, as the console keeps it.
mkdir -p "$data_folder"
printf '[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=10\r\nFMain_Top=10\r\n' \
    "$robot_port" "$console_port" >"$data_folder/config.ini"

# As the robot's log quotes them.
readonly GO='"S006405DCS016405DC"' STOP='"S00FF0000S01FF0000"' SENT='"M00001234"'
count() { grep -cF "$1" "$work/robot.log" || true; }
window=""
# The visible window "Torvane", retried until `seconds` pass: while Wine maps a window, a search
# can meet one that is gone by the time its name is read (an X error, BadWindow), and the
# window found must still be there to be activated.
find_window() {
    local seconds="$1" tries found
    for ((tries = seconds * 2; tries > 0; tries--)); do
        found="$(xdotool search --onlyvisible --name '^Torvane$' 2>/dev/null | head -n1)" || true
        if [ -n "$found" ] && xdotool windowactivate --sync "$found" 2>/dev/null; then
            echo "$found"
            return 0
        fi
        sleep 0.5
    done
    return 1
}
# Starts the console as the Start menu does: the entry, with its working folder.
start_console() {
    wine start "C:\\users\\$windows_user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Torvane.lnk" \
        >/dev/null 2>&1
    local start=$SECONDS
    window="$(find_window 60)" || { fail "no window \"Torvane\" within 60 s"; return 1; }
    say "window up $((SECONDS - start)) s after the start"
    sleep 2
}
# Presses the Go button (the window's design layout, client coordinates).
press_go() {
    xdotool mousemove --window "$window" 594 178 click 1
}
close_window() {
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key alt+F4
    wait_for 20 bash -c "! xdotool search --onlyvisible --name '^Torvane\$' >/dev/null"
}
# The four readouts (battery raw and volts, M0, M1) of a screenshot, found from where the window's
# client area is, to tell whether they show values and whether they changed.
readouts() {
    local x y
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$((X + 143)) y=$((Y + 169))
    convert "$out/$1.png" -crop "82x96+$x+$y" +repage "$work/$1-readouts.png"
}
# Text in the readouts: dark pixels, which empty fields do not have.
readouts_shown() {
    [ "$(convert "$work/$1-readouts.png" -colorspace Gray -threshold 40% -format '%[fx:mean<1]' info:)" = 1 ]
}
# Pixels, not files: two PNG files of the same pixels differ in their time stamps.
readouts_differ() {
    [ "$(compare -metric AE "$work/$1-readouts.png" "$work/$2-readouts.png" null: 2>&1)" != 0 ]
}
readouts_moved() {
    readouts_shown "$1" && readouts_shown "$2" && readouts_differ "$1" "$2"
}

# --- first start: telemetry, Go, Escape, closing
say "first start from the Start menu"
if start_console; then
    shot 1-console-started
    sleep 1
    shot 2-telemetry-a-second-later
    readouts 1-console-started
    readouts 2-telemetry-a-second-later
    check "the readouts show the robot's telemetry and move with it" \
        readouts_moved 1-console-started 2-telemetry-a-second-later

    press_go
    check "Go reaches the robot" wait_for 5 bash -c "grep -qF '$GO' '$work/robot.log'"
    shot 3-after-go
    before=$(count "$STOP")
    xdotool key Escape
    sleep 1.5
    stops=$(($(count "$STOP") - before))
    check "Escape gives repeated stops ($stops)" test "$stops" -ge 3
    shot 4-after-escape

    press_go
    wait_for 5 bash -c "[ \$(grep -cF '$GO' '$work/robot.log') -ge 2 ]" || fail "the second Go did not reach the robot"
    before=$(count "$STOP")
    check "the window closes on Alt+F4" close_window
    sleep 1
    check "closing stops the robot" test "$(count "$STOP")" -gt "$before"
    wineserver -w
    check "config.ini is written at close, with CR LF" \
        bash -c "grep -q \$'EditUDPSendPort_Text=$robot_port\\r\$' '$data_folder/config.ini' && ! grep -qv \$'\\r\$' '$data_folder/config.ini'"
    check "nothing is written beside the program" test ! -e "$program_folder/config.ini"
    cp "$data_folder/config.ini" "$out/config.ini"
fi

# --- second start: the settings restored; then the session ends while the robot moves
say "second start"
if start_console; then
    gos=$(count "$GO")
    press_go
    check "the restored settings aim Go at the robot" \
        wait_for 5 bash -c "[ \$(grep -cF '$GO' '$work/robot.log') -gt $gos ]"
    shot 5-second-start
    before=$(count "$STOP")
    say "ending the session (wineboot --end-session)"
    wine wineboot --end-session >/dev/null 2>&1 || true
    sleep 1
    check "logging off stops the robot" test "$(count "$STOP")" -gt "$before"
    wineserver -w
fi

# --- serial: a Wine COM port mapped to the robot's pseudo-terminal, opened at start ("Auto")
say "serial: COM5 on the robot's pseudo-terminal"
"$robot_program" --no-udp --pty --rate 20 >"$work/serial-robot.log" 2>&1 &
serial_pid=$!
pids+=($serial_pid)
if wait_for 10 grep -q "pseudo-terminal /dev/" "$work/serial-robot.log"; then
    pty="$(sed -n 's|.*pseudo-terminal \(/dev/[^ ]*\).*|\1|p' "$work/serial-robot.log" | head -n1)"
    # Wine's own mapping and the link it makes from it at its start, made to agree now.
    wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$pty" /f >/dev/null 2>&1
    wineserver -k || true
    wineserver -w || true
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/com5"
    # Whether Wine tells Qt's serial port that bytes came in (see comm_wait_probe.c): Wine 8
    # does not, and the console then reads nothing over any COM port.
    x86_64-w64-mingw32-gcc -O2 -o "$work/comm_wait_probe.exe" "$root/tests/windows/comm_wait_probe.c"
    wine "$work/comm_wait_probe.exe" 'COM5' </dev/null 2>/dev/null | tr -d '\r' >"$work/comm-wait-probe.txt" &&
        serial_reads=1 || serial_reads=0
    sed 's/^/  probe: /' "$work/comm-wait-probe.txt"
    cp "$work/comm-wait-probe.txt" "$out/comm-wait-probe.txt"
    wineserver -w || true
    # Send Serial sends channel M with 4660: M00001234, which nothing else sends.
    printf '[Main]\r\nEditSerialName_Text=COM5\r\nCBAutoOpen_Checked=1\r\nEditSendChannel_Text=M\r\nEditSendValue_Text=4660\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%s\r\nEditUDPPort_Text=%s\r\nFMain_Left=10\r\nFMain_Top=10\r\n' \
        "$robot_port" "$console_port" >"$data_folder/config.ini"
    kill "$robot_pid" 2>/dev/null || true # no UDP telemetry from here on: only the serial line's
    if start_console; then
        shot 6-serial-a
        sleep 1
        shot 7-serial-b
        readouts 6-serial-a
        readouts 7-serial-b
        if [ "$serial_reads" = 1 ]; then
            check "the readouts show telemetry over COM5 and move with it" \
                readouts_moved 6-serial-a 7-serial-b
        else
            say "SKIPPED: telemetry in over COM5: this Wine does not tell Qt's serial port that" \
                "bytes came in (WaitCommEvent queues no completion; comm-wait-probe.txt)"
        fi
        xdotool mousemove --window "$window" 43 99 click 1 # Send Serial
        check "Send Serial reaches the robot over COM5" \
            wait_for 5 bash -c "grep -qF 'pty $SENT' '$work/serial-robot.log'"
        shot 8-after-send-serial
        xdotool key Escape
        check "Escape's stop goes out over COM5" \
            wait_for 5 bash -c "grep -qF 'pty $STOP' '$work/serial-robot.log'"
        close_window || fail "the window did not close"
        wineserver -w
    fi
else
    fail "the robot opened no pseudo-terminal"
fi
cp "$work/serial-robot.log" "$out/serial-robot.log"

# --- uninstall
say "silent uninstall"
wine "C:\\users\\$windows_user\\AppData\\Local\\Programs\\Torvane\\uninstall.exe" /S
wineserver -w
check "the program is removed" test ! -e "$program_folder/torvane.exe"
check "the menu entry is removed" test ! -e "$start_menu"
check "config.ini stays" test -f "$data_folder/config.ini"
check "Wine's list of installed programs no longer names Torvane" \
    bash -c "! wine uninstaller --list 2>/dev/null | grep -q '^Torvane|'"

kill "$robot_pid" 2>/dev/null || true
cp "$work/robot.log" "$out/robot.log"
if [ "$failures" -gt 0 ]; then
    echo "Windows operator tests: $failures failed (screenshots and logs in $out)" >&2
    exit 1
fi
say "Windows operator tests passed (screenshots in $out)"
