#!/usr/bin/env bash
# Starts the program under a virtual X server on a copy of the demo index, as a new user would
# (no settings file), opens every menu item in turn and takes a screenshot of the whole screen
# after each. Usage: scripts/screenshots.sh [output folder]  (default: build/screenshots)
# JOV_BUILD_DIR names the build folder (default: build); JOV_SCREEN the screen's size (default:
# 1280x1024); JOV_DISPLAY the display number (default: a free-looking one of :90 to :98);
# JOV_FONT_SIZE, when set, a settings file with that font size (and JOV_FONT, default DejaVu Sans).
# scripts/screenshots.sh --every-size [output folder] takes them on the screens 1024x768, 1366x768 and
# 1920x1080, each at FontSize 9, 14 and 20, one run each into <folder>/<screen>_<size>pt.
# JOV_IMPORT_WORKBOOK, when set, the workbook typed into the import window's file dialog, whose
# preview is then shot; otherwise the dialog is cancelled.
# Needs xvfb, imagemagick and xdotool; a light window manager (openbox) is used when present, so
# that title bars show.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${JOV_BUILD_DIR:-build}"
if [ "${1:-}" = "--every-size" ]; then
    base="$(realpath -m "${2:-$build/screenshots}")"
    for screen in 1024x768 1366x768 1920x1080; do
        for size in 9 14 20; do
            JOV_SCREEN="$screen" JOV_FONT_SIZE="$size" "$0" "$base/${screen}_${size}pt"
        done
    done
    exit 0
fi
out="$(realpath -m "${1:-$build/screenshots}")"
exe="$build/app/JOV_Indexes"
[ -x "$exe" ] || { echo "build the program first: $exe is missing" >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d /tmp/jov-shots-XXXXXX)"
display="${JOV_DISPLAY:-:$((90 + RANDOM % 9))}"
screen="${JOV_SCREEN:-1280x1024}"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -f demo/JOV_idx.db ]; then
    cp demo/JOV_idx.db "$work/"
else
    "$build/db/jov_make_demo" "$work/JOV_idx.db"
fi
cp demo/JOV_Indexes_help.htm "$work/"
install -m 755 "$exe" "$work/JOV_Indexes"
if [ -n "${JOV_FONT_SIZE:-}" ]; then
    printf '[Settings]\nFont=%s\nFontSize=%s\n' "${JOV_FONT:-DejaVu Sans}" "$JOV_FONT_SIZE" >"$work/JOV_Indexes.ini"
fi
settings_before="$(cat "$work/JOV_Indexes.ini" 2>/dev/null || echo "(none)")"

Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi

shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; echo "$out/$1.png"; }
key() { xdotool key --clearmodifiers "$@"; }
# Menu keys reach the menu only while the main window has the focus.
menu() {
    xdotool search --name '^JOV Index menu' windowactivate --sync 2>/dev/null || true
    key "$@"
}

(cd "$work" && QT_QPA_PLATFORM=xcb exec ./JOV_Indexes) >"$out/program.log" 2>&1 &
program=$!
pids+=($program)
sleep 3
shot 01_main_window
menu alt+1
shot 02_file_menu
key Escape Escape
# Each maintenance window in browse mode, then in criteria mode (its "&EntQry"), then back in browse
# mode ("ExecQr&y"): the index window's author list is the authors window's rows on offer.
menu alt+4
shot 03_authors
key alt+e
shot 03_authors_criteria
key alt+y
key alt+c
menu alt+5
shot 04_subjects
key alt+e
shot 04_subjects_criteria
key alt+y
key alt+c
menu alt+3
shot 05_jov_idx
key alt+e
shot 05_jov_idx_criteria
key alt+y
key alt+c
menu alt+2
shot 06_query 2
# The query window's grid view, and its criteria.
key alt+r
shot 06b_query_grid
key alt+m
sleep 0.5
key alt+e
shot 06c_query_criteria
key alt+c
menu alt+1 i
shot 07_import
if [ -n "${JOV_IMPORT_WORKBOOK:-}" ]; then
    # The dialog starts at the workbooks' name: the path typed replaces it.
    key ctrl+a
    xdotool type --delay 5 "$(realpath "$JOV_IMPORT_WORKBOOK")"
    key Return
    shot 07_import_preview 2
else
    # The import window asks for a workbook at its showing: cancel the dialog, confirm the message
    # that says the preview keeps its rows.
    key Escape
    sleep 1
    key Return
    sleep 0.5
fi
key alt+c
# The check of the index: the window as it opens, the findings of "Run the checks" (F5), and the
# first finding opened in the index entry window with "&Edit…".
menu alt+9
shot 12_check
key F5
shot 12b_check_findings 2
key alt+e
shot 12c_check_edit
key alt+c
xdotool search --name '^Check the index' windowactivate --sync 2>/dev/null || true
key alt+c
menu alt+7
shot 08_about
xdotool search --name '^About JOV index' windowactivate --sync mousemove --window %1 200 200 click 1 2>/dev/null || true
shot 09_about_clicked
menu alt+1 c
shot 10_font_dialog 2
key Escape
rm "$work/JOV_Indexes_help.htm"
menu alt+6
shot 11_help_missing
key Return
menu alt+1 x
sleep 2
if kill -0 "$program" 2>/dev/null; then
    echo "the program did not end with File, Exit" >&2
    exit 1
fi
settings_after="$(cat "$work/JOV_Indexes.ini" 2>/dev/null || echo "(none)")"
if [ "$settings_before" != "$settings_after" ]; then
    echo "the cancelled font dialog changed the settings:" >&2
    echo "$settings_after" >&2
    exit 1
fi
echo "the cancelled font dialog left the settings as they were: $settings_after"
