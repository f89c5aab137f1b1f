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

work="$(mktemp -d /tmp/jov-x11-XXXXXX)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    echo "--- program output:" >&2
    cat "$work/program.log" >&2 || true
    exit 1
}

"$make_demo" "$work/JOV_idx.db" >/dev/null
install -m 755 "$exe" "$work/JOV_Indexes"

# Xvfb picks a free display itself, so that tests running at the same time do not meet.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

(cd "$work" && QT_QPA_PLATFORM=xcb exec ./JOV_Indexes) >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

# The one window whose title is exactly this, in the hexadecimal form xprop writes.
window() {
    local id
    id="$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)" || fail "no window \"$1\""
    printf '0x%x' "$id"
}
# The main window's caption names the folder it works in.
main="$(window "JOV Index menu — $work")"
sleep 1
menu() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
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
state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
waitState() {
    for _ in $(seq 50); do [ "$(state "$1")" = "$2" ] && return 0; sleep 0.1; done
    return 1
}

tasks=()
check() {
    local keys="$1" title="${2//\\/}" w
    menu $keys
    w="$(window "$2")"
    xprop -id "$w" WM_TRANSIENT_FOR | grep -q "# $main\$" ||
        fail "\"$title\" is not transient for the main window: $(xprop -id "$w" WM_TRANSIENT_FOR)"
    # A click on the main window's menu bar, which brings the main window forward and opens the menu.
    xdotool mousemove --window "$main" 30 10 click 1
    sleep 0.5
    xdotool key Escape
    sleep 0.5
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
    waitState "$w" Iconic || fail "window $w stayed on screen when the main window was minimised"
done
xdotool windowactivate "$main"
waitState "$main" Normal || fail "the main window did not come back"
for w in "${tasks[@]}"; do
    waitState "$w" Normal || fail "window $w did not come back with the main window"
done
echo "ok: the windows are minimised and come back with the main window"

menu alt+1 x
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
    fail "the program did not end with File, Exit"
fi
