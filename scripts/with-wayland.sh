#!/bin/bash
# Runs a command inside a private Wayland session: the sway compositor on its headless backend
# with XWayland, a D-Bus session bus (for the accessibility bus) and a private PulseAudio server
# with a null sink (through with-sound-server.sh). Stops exactly what it started and returns the
# command's exit code.
#
#   scripts/with-wayland.sh [--size WxH] CMD [ARGS...]
#
# The command sees what a program in a desktop's Wayland session sees: XDG_SESSION_TYPE=wayland,
# WAYLAND_DISPLAY (a full path), DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR,
# PULSE_SERVER, and also SWAYSOCK and TECLANDIA_SESSION (a private scratch folder that goes away
# afterwards). Keys reach the programs through the compositor: send them with wtype. Stops each
# process by its id (scripts/processes.sh).
# sway refuses to run as root; then it runs as the user nobody, in a folder of its own.

set -u
me=$(basename "$0")
here=$(cd "$(dirname "$0")" && pwd)

size=1024x768
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size=$2; shift 2 ;;
    --inner) shift; break ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: $me [--size WxH] CMD [ARGS...]" >&2
    exit 2
fi

if [ -z "${TECLANDIA_IN_SOUND_SERVER:-}" ]; then
    TECLANDIA_IN_SOUND_SERVER=1 exec "$here/with-sound-server.sh" "$0" --size "$size" --inner "$@"
fi
unset TECLANDIA_IN_SOUND_SERVER

for tool in sway Xwayland wtype dbus-daemon xdpyinfo xhost setpriv; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --test" >&2
        exit 127
    fi
done

source "$here/processes.sh"

session=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-wayland.XXXXXX") || exit 1
sway_pid=
bus_pid=
bus_address=
keyboard_pid=

stop_session() {
    [ -n "$bus_address" ] && stop_accessibility_bus "$bus_address"
    stop_pid "$bus_pid"
    stop_pid "$keyboard_pid"
    # sway stops the XWayland server it started.
    stop_pid "$sway_pid"
    sway_pid= bus_pid= bus_address= keyboard_pid=
    rm -rf "$session"
}
trap stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The compositor's own runtime folder, which it must own; the clients reach its socket by path.
wl="$session/wl"
mkdir -m 700 "$wl" || exit 1
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 711 "$session"
    chown nobody: "$wl" || exit 1
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
# XWayland puts its socket there; made as the X server would make it, if nobody has yet.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix

# No bar, no wallpaper, no key bindings: one headless output and XWayland started at once. The
# started command lets this user's X clients in (XWayland admits only its own user) and tells
# which X display and Wayland socket the session has.
cat > "$wl/config" << EOF
xwayland force
output HEADLESS-1 resolution $size
exec sh -c 'xhost +si:localuser:$(id -un) > /dev/null && echo "\$DISPLAY \$WAYLAND_DISPLAY \$SWAYSOCK" > "$wl/session.tmp" && mv "$wl/session.tmp" "$wl/session"'
EOF
chmod 644 "$wl/config"

env -i PATH="$PATH" HOME="$wl" XDG_RUNTIME_DIR="$wl" LANG=C.UTF-8 \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway --config "$wl/config" > "$session/sway.log" 2>&1 < /dev/null &
sway_pid=$!

started=
for _ in $(seq 100); do
    kill -0 "$sway_pid" 2> /dev/null || break
    if [ -s "$wl/session" ]; then
        read -r x_display wl_display sway_sock < "$wl/session"
        if DISPLAY="$x_display" xdpyinfo > /dev/null 2>&1; then
            started=1
            break
        fi
    fi
    sleep 0.1
done
if [ -z "$started" ]; then
    echo "$me: could not start sway with XWayland; its log:" >&2
    cat "$session/sway.log" >&2
    exit 1
fi

# A headless seat has no keyboard of its own, and with none a window loses the keyboard focus
# whenever a wtype run ends. A virtual keyboard that stays is the desk's keyboard.
WAYLAND_DISPLAY="$wl/$wl_display" wtype -s 86400000 < /dev/null > /dev/null 2>&1 &
keyboard_pid=$!

start_session_bus "$session" || exit 1
export DBUS_SESSION_BUS_ADDRESS=$bus_address
export XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY="$wl/$wl_display"
export DISPLAY="$x_display"
export SWAYSOCK="$sway_sock"
export TECLANDIA_SESSION="$session"

"$@"
rc=$?
stop_session
exit $rc
