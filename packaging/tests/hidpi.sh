#!/usr/bin/env bash
# Starts the program on a private X server at 96 dpi, at QT_SCALE_FACTOR=2 and at Xft.dpi 192, reads
# its window from the accessibility tree and checks that every control keeps the design layout,
# scaled by 1, 2 and 2. Keeps a screenshot of each run in OUTPUT_DIR.
#
#   hidpi.sh PROGRAM OUTPUT_DIR
set -uo pipefail

program="$1"
output="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/x-session.sh"
# Only the cases below choose a density.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_SCALE_FACTOR_ROUNDING_POLICY

trap session_stop_app EXIT

mkdir -p "$output"
status=0

# name, factor, Xft.dpi (empty: none), extra environment
run_case() {
    local name="$1" factor="$2" dpi="$3"
    shift 3
    echo "== $name: expecting the design at ${factor}x"
    session_start "$dpi" || return 1
    # No sound server here: the program plays nothing while it is only looked at.
    env "$@" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb PULSE_SERVER=unix:/nonexistent \
        "$program" > "$output/$name.log" 2>&1 &
    app_pid=$!
    if ! wait_for_window TECLANDIA "$app_pid"; then
        echo "FAIL: no window titled TECLANDIA; program output:"
        cat "$output/$name.log"
        return 1
    fi
    local geometry
    geometry=$(xwininfo -id "$WINDOW" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { print x "," y "," w "," h }')
    if ! /usr/bin/python3 "$here/accessible_extents.py" "$app_pid" > "$output/$name.json"; then
        echo "FAIL: could not read the accessibility tree"
        return 1
    fi
    import -window root "$output/$name.png"
    echo "window $geometry, screenshot $output/$name.png"
    python3 "$here/check_layout.py" --factor "$factor" --extents "$output/$name.json" \
        --window "$geometry" --screenshot "$output/$name.png" || return 1
    session_stop_app
}

run_case design-96dpi 1 "" || status=1
session_stop_app
run_case scale-factor-2 2 "" QT_SCALE_FACTOR=2 || status=1
session_stop_app
run_case xft-dpi-192 2 192 || status=1
exit $status
