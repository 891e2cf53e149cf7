#!/bin/bash
# Runs end-to-end scenarios on the installed Windows program: a fresh Wine prefix, TECLANDIA
# installed into it as a user installs it, the Brazilian ABNT2 keyboard, then the scenarios under
# scripts/with-wine.sh. Run it inside scripts/with-desktop.sh (display and sound server).
#
#   run-installed.sh PREFIX-FOLDER INSTALLER|TECLANDIA-EXE:SOUND-FOLDER READER.exe -- CMD [ARGS...]
#
# PREFIX-FOLDER is made anew (scripts/with-wine.sh --fresh). The second argument is
# the installer, run silently (/S), or, where the build has none, the program and its sound
# folder, copied to where the installer puts them. CMD runs with TECLANDIA_APP naming the
# installed program and TECLANDIA_WIN32_READER the reader.

set -u
me=${0##*/}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -lt 5 ] || [ "$4" != "--" ]; then
    echo "usage: $me PREFIX-FOLDER INSTALLER|EXE:SOUND-FOLDER READER.exe -- CMD [ARGS...]" >&2
    exit 2
fi
prefix=$1 source=$2 reader=$3
shift 4
if [ -z "${DISPLAY:-}" ] || [ -z "${TECLANDIA_SESSION:-}" ]; then
    echo "$me: run me inside scripts/with-desktop.sh" >&2
    exit 2
fi
# Wine reads the keyboard layout when it starts: the layout first.
setxkbmap -model abnt2 -layout br || exit 1
if ! xmodmap -pke | grep -q '^keycode  47 = ccedilla'; then
    echo "$me: the display did not take the Brazilian ABNT2 layout" >&2
    exit 1
fi

mkdir -p "$prefix" || exit 1

export TECLANDIA_WINE_PREFIX=$prefix
export TECLANDIA_APP='C:\teclandia\teclandia.exe'
export TECLANDIA_WIN32_READER=$reader
export TECLANDIA_INSTALL_FROM=$source
exec "$root/scripts/with-wine.sh" --fresh bash -c '
    set -u
    if [ -f "$TECLANDIA_INSTALL_FROM" ]; then
        # The installer, as a user runs it without questions.
        wine "$TECLANDIA_INSTALL_FROM" /S < /dev/null || { echo "the installer failed: $?" >&2; exit 1; }
    else
        exe=${TECLANDIA_INSTALL_FROM%%:*} sounds=${TECLANDIA_INSTALL_FROM#*:}
        mkdir -p "$WINEPREFIX/drive_c/teclandia/som" &&
            cp "$exe" "$WINEPREFIX/drive_c/teclandia/teclandia.exe" &&
            cp "$sounds"/*.wav "$WINEPREFIX/drive_c/teclandia/som/" || exit 1
    fi
    if [ ! -f "$WINEPREFIX/drive_c/teclandia/teclandia.exe" ]; then
        echo "nothing installed at C:\\teclandia\\teclandia.exe" >&2
        exit 1
    fi
    exec "$@"' "$me" "$@"
