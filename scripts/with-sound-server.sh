#!/bin/bash
# Runs a command against a private PulseAudio server with one null sink ("nullsink", 48000 Hz),
# then stops that server and returns the command's exit code.
#
#   scripts/with-sound-server.sh CMD [ARGS...]
#
# The command sees XDG_RUNTIME_DIR and PULSE_SERVER pointing at the private server; what it plays
# can be recorded from "nullsink.monitor" (or "@DEFAULT_MONITOR@"). Each run has its own runtime
# folder, so several runs may go on at once, and only the processes started here are stopped.

set -u

me=${0##*/}

if [ $# -eq 0 ]; then
    echo "usage: $me CMD [ARGS...]" >&2
    exit 2
fi

for tool in pulseaudio pactl pacat; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; install the packages pulseaudio and pulseaudio-utils" >&2
        exit 127
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-sound.XXXXXX") || exit 1
server_pid=
keepalive_pid=

stop_server() {
    # Only what this run started, by its own PID.
    if [ -n "$keepalive_pid" ]; then
        kill "$keepalive_pid" 2> /dev/null
        wait "$keepalive_pid" 2> /dev/null
    fi
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2> /dev/null
        wait "$server_pid" 2> /dev/null
    fi
    keepalive_pid=
    server_pid=
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -m 700 "$work/xdg" "$work/home" || exit 1
export XDG_RUNTIME_DIR="$work/xdg"
export PULSE_SERVER="unix:$work/xdg/pulse/native"
# The server and its clients keep their cookie and state in this run's folder, not in ~.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
unset PULSE_SINK PULSE_SOURCE

# No default.pa: just a null sink and the local socket. Started in the foreground of a background
# job so that $! is the server itself.
pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
    --realtime=no --high-priority=no --use-pid-file=no \
    -L "module-null-sink sink_name=nullsink rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1" \
    --log-target=file:"$work/pulse.log" < /dev/null > /dev/null 2>&1 &
server_pid=$!

ready=
for _ in $(seq 100); do
    if ! kill -0 "$server_pid" 2> /dev/null; then
        break
    fi
    if pactl info > /dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "$me: the PulseAudio server did not start; its log:" >&2
    cat "$work/pulse.log" >&2 2> /dev/null
    exit 1
fi

# An idle null sink renders far ahead, which delays the first sound of a new stream by up to
# seconds; a steady low-latency stream of silence keeps it rendering in small steps.
pacat --latency-msec=10 --raw --format=s16le --rate=48000 --channels=1 /dev/zero \
    < /dev/null > /dev/null 2>&1 &
keepalive_pid=$!

"$@"
rc=$?
stop_server
exit $rc
