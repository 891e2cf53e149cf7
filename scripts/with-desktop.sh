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

session=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-desktop.XXXXXX") || exit 1
xvfb_pid=
bus_pid=
wm_pid=

# stop_pid PID: ends a process this run owns, whether or not it is this shell's child, and waits
# (up to 5 s, then SIGKILL) until it is gone.
stop_pid() {
    local pid=$1 tenths
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || return 0
    for tenths in $(seq 50); do
        kill -0 "$pid" 2> /dev/null || break
        # A child of this shell is reaped here; any other is reaped by its parent.
        [ "$(ps -o stat= -p "$pid" 2> /dev/null | cut -c1)" = Z ] && break
        sleep 0.1
    done
    kill -0 "$pid" 2> /dev/null && kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    return 0
}

# bus_owner_pid BUS-ADDRESS NAME: the process id of NAME's owner on that bus, if it has one. The
# bus itself answers, so the process is known by its id, never looked up by its name.
bus_owner_pid() {
    dbus-send --bus="$1" --print-reply=literal --reply-timeout=2000 --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" \
        2> /dev/null | awk '{ print $2 }'
}

# children_of PID: the ids of PID's own children.
children_of() {
    cat /proc/"$1"/task/*/children 2> /dev/null
}

stop_desktop() {
    stop_pid "$wm_pid"
    # Our session bus started the accessibility bus launcher, which started the accessibility bus
    # and, through it, the registry: ask each bus which process owns its name, and stop those
    # (the launcher stops its bus itself; its children are stopped too in case it could not).
    if [ -n "$bus_pid" ]; then
        local launcher registry a11y_address a11y_children
        launcher=$(bus_owner_pid "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus)
        if [ -n "$launcher" ]; then
            a11y_address=$(dbus-send --bus="$DBUS_SESSION_BUS_ADDRESS" --print-reply=literal \
                --reply-timeout=2000 --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
                2> /dev/null | awk '{ print $1 }')
            [ -n "$a11y_address" ] &&
                registry=$(bus_owner_pid "$a11y_address" org.a11y.atspi.Registry)
            a11y_children=$(children_of "$launcher")
            stop_pid "$registry"
            stop_pid "$launcher"
            for p in $a11y_children; do stop_pid "$p"; done
        fi
    fi
    stop_pid "$bus_pid"
    stop_pid "$xvfb_pid"
    wm_pid= bus_pid= xvfb_pid=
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

# The session bus starts before DISPLAY is exported, so the accessibility bus it launches is not
# announced on the display for other runs to find. Started in the foreground of a background job
# so that $! is the bus itself.
dbus-daemon --session --nofork --nopidfile --print-address=3 3> "$session/bus.address" \
    < /dev/null > "$session/bus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 100); do
    [ -s "$session/bus.address" ] && break
    kill -0 "$bus_pid" 2> /dev/null || break
    sleep 0.1
done
if [ ! -s "$session/bus.address" ]; then
    echo "$me: could not start the session bus" >&2
    cat "$session/bus.log" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$session/bus.address")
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
