#!/bin/bash
# Runs a command inside a private desktop: an Xvfb display on a number Xvfb chooses, a D-Bus
# session bus (for the accessibility bus), optionally the openbox window manager, and a private
# sound server with a null sink (through with-sound-server.sh; TECLANDIA_SOUND_SERVER chooses
# PulseAudio or PipeWire). Stops exactly what it started, each process by its id, and returns the
# command's exit code.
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

for tool in Xvfb dbus-daemon dbus-send; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --test" >&2
        exit 127
    fi
done

source "$here/processes.sh"

session=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-desktop.XXXXXX") || exit 1
xvfb_pid=
bus_pid=
bus_address=
wm_pid=

stop_desktop() {
    stop_pid "$wm_pid"
    [ -n "$bus_address" ] && stop_accessibility_bus "$bus_address"
    stop_pid "$bus_pid"
    stop_pid "$xvfb_pid"
    wm_pid= bus_pid= bus_address= xvfb_pid=
    rm -rf "$session"
}
trap stop_desktop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb chooses a free display number itself and writes it once it accepts connections; a number
# chosen here could be taken by another run between the check and the start.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -dpi "${dpi:-96}" \
    3> "$session/display" < /dev/null > "$session/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
    display=$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$session/display" 2> /dev/null)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "$me: could not start Xvfb" >&2
    cat "$session/xvfb.log" >&2
    exit 1
fi

start_session_bus "$session" || exit 1
export DBUS_SESSION_BUS_ADDRESS=$bus_address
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
