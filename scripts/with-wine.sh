#!/bin/bash
# Runs a command with a private Wine prefix and a wineserver kept alive for the whole run, then
# stops that wineserver by its process id, which ends every Wine process of the run, and returns
# the command's exit code.
#
#   scripts/with-wine.sh [--fresh] CMD [ARGS...]
#
#   --fresh   start from a new prefix: the old one is removed first (only a prefix this script
#             made, marked by its .teclandia-ready file)
#
# The prefix lives in the build tree (build/wine-prefix, or TECLANDIA_WINE_PREFIX), never in ~;
# it is made once (about 15 s) and reused. HOME and the XDG folders point into a scratch folder of
# this run, so neither Wine nor its menu builder writes into the user's home. Run it inside
# scripts/with-desktop.sh for windows and sound. The command sees WINEPREFIX, WINEDEBUG,
# WINEDLLOVERRIDES and TECLANDIA_WINE_SESSION (the scratch folder, removed afterwards).
#
# The prefix has Audio=pulse (silent without a sound server, instead of ALSA errors on stderr)
# and font replacements so that "MS Sans Serif", its TrueType twin "Microsoft Sans Serif", "Arial"
# and the other classic faces resolve to the Liberation fonts under their own names.

set -u
me=${0##*/}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

fresh=
if [ "${1:-}" = --fresh ]; then
    fresh=1
    shift
fi
if [ $# -eq 0 ]; then
    echo "usage: $me [--fresh] CMD [ARGS...]" >&2
    exit 2
fi
for tool in wine wineserver; do
    if ! command -v "$tool" > /dev/null 2>&1; then
        echo "$me: '$tool' not found; run scripts/install-deps.sh --windows" >&2
        exit 127
    fi
done

prefix=${TECLANDIA_WINE_PREFIX:-$root/build/wine-prefix}
mkdir -p "$prefix" || exit 1
prefix=$(cd "$prefix" && pwd)

session=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-wine.XXXXXX") || exit 1
server_pid=

# Every Wine process of this run (the command's programs and Wine's own services) is a client of
# the server this run started, which knows each by its process id: asked to shut down (SIGINT,
# as `wineserver -k` asks), it ends them all, writes the registry and exits. Only the server
# itself is made to go, by its id, should it hang.
stop_server() {
    if [ -n "$server_pid" ]; then
        kill -INT "$server_pid" 2> /dev/null
        for _ in $(seq 200); do
            alive "$server_pid" || break
            sleep 0.05
        done
        alive "$server_pid" && kill -KILL "$server_pid" 2> /dev/null
        wait "$server_pid" 2> /dev/null
    fi
    server_pid=
}

stop_wine() {
    stop_server
    rm -rf "$session"
}
trap stop_wine EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$session/home/.config" "$session/home/.local/share" "$session/home/.cache" || exit 1
export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
# Outside the private desktop, Wine gets no display, sound server or bus of the user's to use.
if [ -z "${TECLANDIA_SESSION:-}" ]; then
    unset DISPLAY WAYLAND_DISPLAY PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
    XDG_RUNTIME_DIR=
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$session/xdg" || exit 1
    export XDG_RUNTIME_DIR="$session/xdg"
fi
export WINEPREFIX="$prefix" WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts, and no menu entries or file associations written anywhere.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export TECLANDIA_WINE_SESSION="$session"

alive() {
    local state
    state=$(ps -o stat= -p "$1" 2> /dev/null) && [[ $state != Z* ]]
}

# Starts a wineserver for the prefix in the foreground of a background job, so that $! is the
# server itself; returns once it listens (its socket lies in its working folder; where that
# folder is differs between Wine builds).
start_server() {
    wineserver -f "$@" > /dev/null 2>&1 &
    server_pid=$!
    for _ in $(seq 200); do
        [ -S "/proc/$server_pid/cwd/socket" ] && return 0
        alive "$server_pid" || break
        sleep 0.05
    done
    kill "$server_pid" 2> /dev/null
    wait "$server_pid" 2> /dev/null
    server_pid=
}

# A new prefix: made with no display (faster) and given the settings above. The registry reaches
# the disk when the server stops at the end of the run.
make_prefix() {
    [ -f "$prefix/.teclandia-ready" ] && return 0
    echo "$me: making the Wine prefix $prefix" >&2
    (
        unset DISPLAY WAYLAND_DISPLAY
        wine wineboot -i > "$session/wineboot.log" 2>&1
        cat > "$session/prefix.reg" << 'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="pulse"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"MS Sans Serif"="Liberation Sans"
"Microsoft Sans Serif"="Liberation Sans"
"Courier New"="Liberation Mono"
"Times New Roman"="Liberation Serif"
REG
        wine regedit /S "$(winepath -w "$session/prefix.reg" 2> /dev/null)" >> "$session/wineboot.log" 2>&1
        wine reg query 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Sans Serif' 2>&1 |
            tee -a "$session/wineboot.log" | grep -q 'Liberation Sans'
    )
    # The server writes system.reg only when it stops; the Windows folder is there at once.
    if [ $? -ne 0 ] || [ ! -d "$prefix/drive_c/windows/system32" ]; then
        echo "$me: could not make the Wine prefix; its log:" >&2
        cat "$session/wineboot.log" >&2
        return 1
    fi
    touch "$prefix/.teclandia-ready"
}

# One run at a time per prefix: a run stops its server at the end, which would end another's
# programs. The lock is not handed down to the server or the command.
exec 9> "$prefix.lock"
flock 9
if [ -n "$fresh" ] && [ -n "$(ls -A "$prefix")" ]; then
    if [ ! -f "$prefix/.teclandia-ready" ]; then
        echo "$me: --fresh: $prefix is not a prefix made by this script; not removing it" >&2
        exit 1
    fi
    rm -rf "$prefix" && mkdir "$prefix" || exit 1
fi
start_server -p 9>&-
if [ -z "$server_pid" ]; then
    echo "$me: the wineserver did not start" >&2
    exit 1
fi
if [ ! -f "$prefix/.teclandia-ready" ]; then
    make_prefix 9>&- || exit 1
    # The prefix was made without a display, and so was the desktop process of this server,
    # which would keep every later window of the run off the screen: start the server anew.
    if [ -n "${DISPLAY:-}" ]; then
        stop_server
        start_server -p 9>&-
        if [ -z "$server_pid" ]; then
            echo "$me: the wineserver did not start again" >&2
            exit 1
        fi
    fi
fi
# The first Wine program of a session starts Wine's own services, and the first window the
# desktop process (explorer.exe); they live until the server stops and keep the standard streams
# they were given. Start them here on /dev/null, or they would hold the command's pipes open (and
# CTest or "| tail" would wait for them). rundll32 makes a window; the function it calls is
# harmless.
wine rundll32.exe user32.dll,GetDesktopWindow < /dev/null > /dev/null 2>&1 9>&-

"$@" 9>&-
rc=$?
stop_wine
exit $rc
