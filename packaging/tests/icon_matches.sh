#!/usr/bin/env bash
# The 32 x 32 PNG rendered from the scalable icon must show the same picture as the window icon:
# at most a few pixels (the rounded corners) may differ by more than a tenth of the colour range.
#
#   icon_matches.sh RENDERED_32.png WINDOW_ICON.xpm
set -uo pipefail
rendered="$1"
window_icon="$2"
limit=16

for picture in "$rendered" "$window_icon"; do
    size=$(/usr/bin/identify -format '%wx%h' "$picture" 2>&1)
    if [[ "$size" != 32x32 ]]; then
        echo "FAIL: $picture is $size, not 32x32"
        exit 1
    fi
done
differing=$(/usr/bin/compare -metric AE -fuzz 10% "$rendered" "$window_icon" null: 2>&1)
status=$?
if ((status > 1)) || ! [[ "$differing" =~ ^[0-9]+$ ]]; then
    echo "FAIL: could not compare the icons: $differing"
    exit 1
fi
echo "$differing of 1024 pixels differ"
if ((differing > limit)); then
    echo "FAIL: the scalable icon does not match the window icon (more than $limit pixels differ)"
    exit 1
fi
