#!/usr/bin/env bash
# The task windows and About under a real X server with a window manager, as a user has them: each
# is transient for the main window (WM_TRANSIENT_FOR), stays in front of it after a click on the main
# window's menu, and is minimised and restored with it.
# Usage: task_windows_test.sh <JOV_Indexes> <jov_make_demo>. Exits 77 (skipped) without Xvfb, openbox,
# xprop, xdotool or xdpyinfo.
set -euo pipefail
exe="$1"
make_demo="$2"
for tool in Xvfb openbox xprop xdotool xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# Every wait polls up to this many seconds: a loaded machine may take long, but never this long.
deadline=60
# Each process started here ends by itself in time even if this script is killed outright, so that
# none is left behind; the test's own time limit is longer.
lifetime=280

work="$(mktemp -d /tmp/jov-x11-XXXXXX)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for _ in $(seq 50); do
        local alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" -eq 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() {
    echo "FAILED: $*" >&2
    echo "--- program output:" >&2
    cat "$work/program.log" >&2 || true
    echo "--- openbox output:" >&2
    cat "$work/openbox.log" >&2 || true
    exit 1
}
# Runs the command given until it succeeds or the seconds given have passed; fails if they have.
waitUpTo() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# The same up to the deadline, or fails the test with the text given.
waitFor() {
    local what="$1"
    shift
    waitUpTo "$deadline" "$@" || fail "after ${deadline} s, still not: $what"
}

"$make_demo" "$work/JOV_idx.db" >/dev/null
install -m 755 "$exe" "$work/JOV_Indexes"

# Xvfb picks a free display itself, so that tests running at the same time do not meet.
timeout -k 5 "$lifetime" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
# Xvfb writes the display's number and a new line once it takes clients.
waitFor "Xvfb gave its display" grep -q '^[0-9][0-9]*$' "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
waitFor "the X server answers" eval 'xdpyinfo >/dev/null 2>&1'
# openbox, started again if it ends before it manages the screen.
startOpenbox() {
    timeout -k 5 "$lifetime" openbox >>"$work/openbox.log" 2>&1 &
    openbox=$!
    pids+=($openbox)
}
managed() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$openbox" 2>/dev/null || startOpenbox
    return 1
}
startOpenbox
waitFor "openbox manages the screen" managed

# This X server has no session bus. Without one, the toolkit's D-Bus library starts one for the
# program's menu bar by forking the program, and under the address sanitizer that fork of a program
# with threads may hang before it runs anything, the main window never shown. A bus address that
# leads nowhere is what a desktop without a bus gives: the menu bar is the program's own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
(cd "$work" && QT_QPA_PLATFORM=xcb exec timeout -k 5 "$lifetime" ./JOV_Indexes) >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

# The one window whose title is exactly this, in the hexadecimal form xprop writes.
window() {
    local id
    id="$(timeout "$deadline" xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)" || fail "no window \"$1\""
    printf '0x%x' "$id"
}
# The main window's caption names the folder it works in.
main="$(window "JOV Index menu — $work")"
active() {
    local id
    id="$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')"
    [ -n "$id" ] && [ "$((id))" -eq "$(($1))" ]
}
# Keys go to the main window once it has the focus.
menu() {
    timeout "$deadline" xdotool windowactivate --sync "$main" 2>/dev/null || true
    waitFor "the main window is active" active "$main"
    xdotool key --clearmodifiers "$@"
}
# Bottom to top, as the window manager stacks the windows it manages.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
above() {
    local order pos_task=-1 pos_main=-1 i=0
    order="$(stacking)"
    for w in $order; do
        [ "$((w))" -eq "$(($1))" ] && pos_task=$i
        [ "$((w))" -eq "$((main))" ] && pos_main=$i
        i=$((i + 1))
    done
    [ "$pos_task" -gt "$pos_main" ]
}
# A menu of the program's, open on the screen.
menuOpen() {
    local w
    for w in $(xdotool search --onlyvisible --classname '^JOV_Indexes$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DROPDOWN_MENU && return 0
    done
    return 1
}
# Whether the click opens the menu depends on when the program sees it after the window manager:
# a menu left open would take the next keys. Closed with Escape if it opens, until it has stayed
# closed for a second.
menuShut() {
    local _
    for _ in $(seq 10); do
        if menuOpen; then
            xdotool key Escape
            return 1
        fi
        sleep 0.1
    done
}
state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
inState() { [ "$(state "$1")" = "$2" ]; }

tasks=()
check() {
    local keys="$1" title="${2//\\/}" w
    menu $keys
    w="$(window "$2")"
    xprop -id "$w" WM_TRANSIENT_FOR | grep -q "# $main\$" ||
        fail "\"$title\" is not transient for the main window: $(xprop -id "$w" WM_TRANSIENT_FOR)"
    waitFor "\"$title\" is active" active "$w"
    # A click on the main window's menu bar, which brings the main window forward. The window
    # manager raises and activates the window it was clicked in before the program sees the click:
    # once the main window is active, the stacking shows what the click did. A click that a busy
    # server loses is given again.
    # The click goes to the right end of the bar, which no task window covers where the window
    # manager puts them.
    local end=$((SECONDS + deadline)) width
    width="$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^WIDTH=//p')"
    until xdotool mousemove --window "$main" $((width - 20)) 10 click 1 && waitUpTo 5 active "$main"; do
        [ "$SECONDS" -lt "$end" ] || fail "after ${deadline} s, the main window is still not active after a click on it:" \
            "$(xdotool getmouselocation), $(xprop -root _NET_ACTIVE_WINDOW), main at" \
            "$(xdotool getwindowgeometry "$main" | tr '\n' ' '), \"$title\" at $(xdotool getwindowgeometry "$w" | tr '\n' ' ')"
    done
    waitFor "the main window's menu stays closed" menuShut
    above "$w" || fail "\"$title\" went behind the main window after a click on its menu: $(stacking)"
    tasks+=("$w")
    echo "ok: \"$title\" is transient for the main window and stays in front of it"
}
check alt+4 'Authors  \(maintenance\)'
check alt+5 'Subjects  \(maintenance\)'
check alt+3 'JOV index  \(maintenance\)'
check alt+2 'Query the JOV Index'
check alt+7 'About JOV index'

xdotool windowminimize "$main"
for w in "${tasks[@]}"; do
    waitFor "window $w is minimised with the main window" inState "$w" Iconic
done
xdotool windowactivate "$main"
waitFor "the main window comes back" inState "$main" Normal
for w in "${tasks[@]}"; do
    waitFor "window $w comes back with the main window" inState "$w" Normal
done
echo "ok: the windows are minimised and come back with the main window"

menu alt+1 x
ended() { ! kill -0 "$program" 2>/dev/null; }
waitFor "the program ends with File, Exit" ended
