#!/bin/bash
# Runs one Windows program under Wine in the project's private prefix; the cross-build's
# emulator for custom commands and CTest.
#
#   scripts/wine-exe.sh PROGRAM.exe [ARGS...]
#
# Inside scripts/with-wine.sh it runs the program on that run's prefix and wineserver; on its
# own it first goes through with-wine.sh, which costs a wineserver start of a second or two.
# Returns the program's exit code.

set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -eq 0 ]; then
    echo "usage: ${0##*/} PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
if [ -z "${TECLANDIA_WINE_SESSION:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    exec "$here/with-wine.sh" "$0" "$@"
fi
exec wine "$@"
