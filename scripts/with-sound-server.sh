#!/bin/bash
# Runs a command against a private sound server with one null sink ("nullsink", 48000 Hz), then
# stops that server and returns the command's exit code.
#
#   scripts/with-sound-server.sh CMD [ARGS...]
#   TECLANDIA_SOUND_SERVER=pipewire scripts/with-sound-server.sh CMD [ARGS...]
#
# TECLANDIA_SOUND_SERVER chooses the server: "pulseaudio" or "pipewire" (PipeWire with its
# PulseAudio service and WirePlumber, on a session bus of its own); unset, PulseAudio when it is
# installed, else PipeWire. The command sees XDG_RUNTIME_DIR and PULSE_SERVER pointing at the
# private server, TECLANDIA_SOUND_SERVER set to the server it runs against, and
# DBUS_SESSION_BUS_ADDRESS never the desktop's; what it plays can be recorded from
# "nullsink.monitor" (or "@DEFAULT_MONITOR@"). Each run has its own runtime folder, so several
# runs may go on at once; every process is started here, remembered by its id and stopped by that
# id. Nothing outside the run's own folder is read or written: no device, no user configuration,
# no desktop service.

set -u

me=${0##*/}
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -eq 0 ]; then
    echo "usage: [TECLANDIA_SOUND_SERVER=pulseaudio|pipewire] $me CMD [ARGS...]" >&2
    exit 2
fi

# Without a choice, the kind installed: PulseAudio, else PipeWire (scripts/install-deps.sh never
# installs both beside a desktop's own).
kind=${TECLANDIA_SOUND_SERVER:-}
if [ -z "$kind" ]; then
    kind=pulseaudio
    if ! command -v pulseaudio > /dev/null 2>&1 && command -v pipewire-pulse > /dev/null 2>&1; then
        kind=pipewire
    fi
fi
case "$kind" in
pulseaudio) tools=(pulseaudio pactl pacat) ;;
pipewire) tools=(pipewire pipewire-pulse wireplumber dbus-daemon pactl pacat) ;;
*)
    echo "$me: TECLANDIA_SOUND_SERVER must be 'pulseaudio' or 'pipewire', not '$kind'" >&2
    exit 2
    ;;
esac
for tool in "${tools[@]}"; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --test" >&2
        exit 127
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-sound.XXXXXX") || exit 1
pids=() # every process started here, in the order started

stop_server() {
    # Only what this run started, by its own id, the last started first.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null
        wait "${pids[i]}" 2> /dev/null
    done
    pids=()
    rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -m 700 "$work/xdg" "$work/home" || exit 1
export XDG_RUNTIME_DIR="$work/xdg"
export PULSE_SERVER="unix:$work/xdg/pulse/native"
# The servers and their clients keep cookies, state and settings in this run's folder, not in ~.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_STATE_HOME="$work/home/.local/state"
export XDG_CACHE_HOME="$work/home/.cache"
export TECLANDIA_SOUND_SERVER=$kind
unset PULSE_SINK PULSE_SOURCE PULSE_RUNTIME_PATH PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE
# Nor the desktop's session bus: an address where no bus is, unless PipeWire's own bus replaces it.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

# "${server_env[@]}" CMD...: runs CMD as a server sees it: no display to ring a bell on or to announce
# itself to, so that nothing reaches the desktop this runs in. A command, not a function: started
# in the background, $! is then the server itself, which stop_server ends.
server_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY)

# wait_for WHAT SECONDS CHECK...: polls CHECK until it succeeds, while every process started so
# far is alive; says why and fails otherwise.
wait_for() {
    local what=$1 seconds=$2 tenths=$(($2 * 10)) pid
    shift 2
    for ((; tenths > 0; tenths--)); do
        "$@" > /dev/null 2>&1 && return 0
        for pid in "${pids[@]}"; do
            if ! kill -0 "$pid" 2> /dev/null; then
                echo "$me: $what: process $pid ended; logs in the run's folder:" >&2
                tail -n 20 "$work"/*.log >&2 2> /dev/null
                return 1
            fi
        done
        sleep 0.1
    done
    echo "$me: $what did not happen within $seconds s; logs:" >&2
    tail -n 20 "$work"/*.log >&2 2> /dev/null
    return 1
}

start_pulseaudio() {
    # No default.pa: just a null sink and the local socket. Started in the foreground of a
    # background job so that $! is the server itself.
    "${server_env[@]}" pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
        --realtime=no --high-priority=no --use-pid-file=no \
        -L "module-null-sink sink_name=nullsink rate=48000" \
        -L "module-native-protocol-unix auth-anonymous=1" \
        --log-target=file:"$work/pulse.log" < /dev/null > /dev/null 2>&1 &
    pids+=($!)
    wait_for "the PulseAudio server to answer" 10 pactl info
}

start_pipewire() {
    # The null sink, and no device of the machine (see the files themselves).
    mkdir -p "$XDG_CONFIG_HOME" && cp -R "$here/sound-server/." "$XDG_CONFIG_HOME/" || return 1
    # The bus WirePlumber and the PulseAudio service expect; the command sees it too.
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
        --print-address=3 3> "$work/bus.address" < /dev/null > "$work/bus.log" 2>&1 &
    pids+=($!)
    wait_for "the servers' session bus" 10 test -s "$work/bus.address" || return 1
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    local name
    for name in pipewire wireplumber pipewire-pulse; do
        "${server_env[@]}" "$name" < /dev/null > "$work/$name.log" 2>&1 &
        pids+=($!)
        # Its clients give up at once when it is not there yet.
        if [ "$name" = pipewire ]; then
            wait_for "PipeWire's socket" 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
        fi
    done
    wait_for "PipeWire's PulseAudio service to answer" 20 pactl info || return 1
    # WirePlumber makes the only sink the default, but only once it has seen it; asked here, the
    # first stream of the command cannot find another default.
    wait_for "the null sink" 10 pactl set-default-sink nullsink || return 1
    wait_for "the null sink as the default" 10 \
        sh -c 'pactl get-default-sink | grep -qx nullsink'
}

"start_$kind" || exit 1

# An idle null sink renders far ahead, which delays the first sound of a new stream by up to
# seconds; a steady low-latency stream of silence keeps it rendering in small steps.
pacat --latency-msec=10 --raw --format=s16le --rate=48000 --channels=1 /dev/zero \
    < /dev/null > /dev/null 2>&1 &
pids+=($!)

"$@"
rc=$?
stop_server
exit $rc
