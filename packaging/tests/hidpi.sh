#!/usr/bin/env bash
# Starts the program on the display of scripts/with-desktop.sh, reads its window from the
# accessibility tree and checks that every control keeps the design layout scaled by FACTOR.
# Keeps a screenshot as OUTPUT_DIR/NAME.png.
#
#   with-desktop.sh [--dpi N] hidpi.sh NAME FACTOR PROGRAM OUTPUT_DIR [VAR=VALUE...]
set -uo pipefail

name="$1" factor="$2" program="$3" output="$4"
shift 4
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/window.sh"
trap stop_app EXIT
# Only the case's own VAR=VALUE arguments choose a density.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    QT_FONT_DPI QT_USE_PHYSICAL_DPI QT_SCALE_FACTOR_ROUNDING_POLICY

mkdir -p "$output"
echo "== $name: expecting the design at ${factor}x"
# The program is only looked at here: it gets no sound server.
env "$@" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb PULSE_SERVER=unix:/nonexistent \
    "$program" > "$output/$name.log" 2>&1 &
app_pid=$!
if ! wait_for_window TECLANDIA "$app_pid"; then
    echo "FAIL: no window titled TECLANDIA; program output:"
    cat "$output/$name.log"
    exit 1
fi
geometry=$(xwininfo -id "$WINDOW" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { print x "," y "," w "," h }')
if ! /usr/bin/python3 "$here/accessible_extents.py" "$app_pid" > "$output/$name.json"; then
    echo "FAIL: could not read the accessibility tree"
    exit 1
fi
import -window root "$output/$name.png"
echo "window $geometry, screenshot $output/$name.png"
python3 "$here/check_layout.py" --factor "$factor" --extents "$output/$name.json" \
    --window "$geometry" --screenshot "$output/$name.png"
