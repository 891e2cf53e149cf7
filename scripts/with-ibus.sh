#!/bin/bash
# Runs a command with a private IBus input method daemon, as a GNOME session has one: Qt programs
# started by the command talk to it (QT_IM_MODULE=ibus) and the given engine is set. Stops the
# daemon it started, by its process id, and returns the command's exit code.
#
#   scripts/with-desktop.sh scripts/with-ibus.sh [--engine NAME] CMD [ARGS...]
#
# Meant to run inside a private desktop (with-desktop.sh or with-wayland.sh): the daemon's
# socket and its settings live in that desktop's scratch folder, never in the user's own.
# The default engine is the Brazilian keyboard's, xkb:br::por; --engine none leaves none set.
# The command sees QT_IM_MODULE=ibus and IBUS_ADDRESS.

set -u
me=$(basename "$0")

engine=xkb:br::por
while [ $# -gt 0 ]; do
    case "$1" in
    --engine) engine=$2; shift 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: $me [--engine NAME|none] CMD [ARGS...]" >&2
    exit 2
fi
if [ -z "${TECLANDIA_SESSION:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "$me: run me inside scripts/with-desktop.sh or scripts/with-wayland.sh" >&2
    exit 2
fi
for tool in ibus-daemon ibus; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --test" >&2
        exit 127
    fi
done

dir="$TECLANDIA_SESSION/ibus"
mkdir -p -m 700 "$dir" || exit 1
daemon_pid=

stop_ibus() {
    if [ -n "$daemon_pid" ]; then
        # Asked first, so that it stops the engine processes it started; then made to.
        timeout 5 ibus exit > /dev/null 2>&1
        for _ in $(seq 50); do
            kill -0 "$daemon_pid" 2> /dev/null || break
            sleep 0.1
        done
        kill "$daemon_pid" 2> /dev/null
        wait "$daemon_pid" 2> /dev/null
    fi
    daemon_pid=
}
trap stop_ibus EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Clients find the daemon through IBUS_ADDRESS, not through a file under the user's config folder.
export IBUS_ADDRESS="unix:path=$dir/socket"
export XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
# No panel, no settings service, no emoji helper: the daemon and the engines it starts.
ibus-daemon --single --panel=disable --emoji-extension=disable --address="$IBUS_ADDRESS" \
    < /dev/null > "$dir/daemon.log" 2>&1 &
daemon_pid=$!

ready=
for _ in $(seq 100); do
    kill -0 "$daemon_pid" 2> /dev/null || break
    # Listening, it tells that no engine is set ("No global engine"); before, the client prints
    # "No engine is set" all the same, after a failed assertion.
    if timeout 5 ibus engine 2>&1 | grep -q 'No global engine'; then
        ready=1
        break
    fi
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "$me: the IBus daemon did not start; its log:" >&2
    cat "$dir/daemon.log" >&2
    exit 1
fi
if [ "$engine" != none ]; then
    set_engine=
    for _ in $(seq 20); do
        timeout 10 ibus engine "$engine" > /dev/null 2>&1
        if [ "$(timeout 5 ibus engine 2> /dev/null)" = "$engine" ]; then
            set_engine=1
            break
        fi
        sleep 0.1
    done
    if [ -z "$set_engine" ]; then
        echo "$me: IBus could not set the engine $engine" >&2
        exit 1
    fi
fi

export QT_IM_MODULE=ibus
"$@"
rc=$?
stop_ibus
exit $rc
