#!/bin/bash
# Runs a command inside a private desktop: an Xvfb display on a free number, a D-Bus session bus
# (for the accessibility bus), optionally the openbox window manager, and a private PulseAudio
# server with a null sink (through with-sound-server.sh). Stops exactly what it started and
# returns the command's exit code.
#
#   scripts/with-desktop.sh [--wm] [--size WxH] [--dpi N] CMD [ARGS...]
#
# The command sees DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, PULSE_SERVER and
# TECLANDIA_SESSION (a private scratch folder that goes away afterwards).

set -u
me=$(basename "$0")
here=$(cd "$(dirname "$0")" && pwd)

wm=
size=1024x768
dpi=
while [ $# -gt 0 ]; do
    case "$1" in
    --wm) wm=1; shift ;;
    --size) size=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --inner) shift; break ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: $me [--wm] [--size WxH] [--dpi N] CMD [ARGS...]" >&2
    exit 2
fi

# The sound server comes first, so the runtime folder below is the one it made.
if [ -z "${TECLANDIA_IN_SOUND_SERVER:-}" ]; then
    args=(--size "$size")
    [ -n "$wm" ] && args+=(--wm)
    [ -n "$dpi" ] && args+=(--dpi "$dpi")
    TECLANDIA_IN_SOUND_SERVER=1 exec "$here/with-sound-server.sh" "$0" "${args[@]}" --inner "$@"
fi
unset TECLANDIA_IN_SOUND_SERVER

for tool in Xvfb xdpyinfo dbus-daemon; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --test" >&2
        exit 127
    fi
done

session=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-desktop.XXXXXX") || exit 1
xvfb_pid=
bus_pid=
wm_pid=

stop_desktop() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2> /dev/null
    # The accessibility bus launcher and registry were started through our bus and inherited our
    # runtime folder: stop exactly those.
    for p in $(pgrep -f at-spi 2> /dev/null); do
        if tr '\0' '\n' 2> /dev/null < "/proc/$p/environ" | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
            kill "$p" 2> /dev/null
        fi
    done
    [ -n "$bus_pid" ] && kill "$bus_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2> /dev/null
    wm_pid= bus_pid= xvfb_pid=
    rm -rf "$session"
}
trap stop_desktop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A display number nobody uses; Xvfb refuses a taken one, so try the next on failure.
started=
for display in $(seq 90 189); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp -noreset -dpi "${dpi:-96}" \
        > "$session/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        if DISPLAY=":$display" xdpyinfo > /dev/null 2>&1; then
            started=1
            break
        fi
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.1
    done
    [ -n "$started" ] && break
    kill "$xvfb_pid" 2> /dev/null
    xvfb_pid=
done
if [ -z "$started" ]; then
    echo "$me: could not start Xvfb" >&2
    cat "$session/xvfb.log" >&2
    exit 1
fi

# The session bus starts before DISPLAY is exported, so the accessibility bus it launches is not
# announced on the display for other runs to find.
dbus-daemon --session --fork --print-address=1 --print-pid=1 > "$session/bus.txt" || exit 1
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$session/bus.txt")
bus_pid=$(sed -n 2p "$session/bus.txt")
export DISPLAY=":$display"
export TECLANDIA_SESSION="$session"

if [ -n "$dpi" ]; then
    # -noreset above keeps the resource once xrdb leaves; no C preprocessor is needed here.
    echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
fi
if [ -n "$wm" ]; then
    openbox > "$session/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi

"$@"
rc=$?
stop_desktop
exit $rc
