# Sourced by the tests that start the program: a private X server on a free display, a private
# session bus (the accessibility bus is activated from it) and a private runtime folder. Only the
# processes started here are stopped, by their own ids.
#
#   session_start [XFT_DPI]   sets DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, SESSION_DIR
#   session_stop              stops what session_start started (also run on exit)
#   session_stop_app          stops the program in app_pid, if any, then the session
#   wait_for_window TITLE PID sets WINDOW to the id of PID's top-level window named TITLE

SESSION_DIR=
session_xvfb_pid=
session_bus_pid=

session_start() {
    local dpi="${1:-}"
    SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/teclandia-x.XXXXXX")
    mkdir -m 700 "$SESSION_DIR/xdg" "$SESSION_DIR/home"
    export XDG_RUNTIME_DIR="$SESSION_DIR/xdg"
    export HOME="$SESSION_DIR/home"
    export XDG_CONFIG_HOME="$SESSION_DIR/home/.config"
    unset SESSION_MANAGER WAYLAND_DISPLAY

    # The session bus starts before DISPLAY is set, so the accessibility bus it activates does not
    # publish itself on the X root window, where another run could find it.
    unset DISPLAY
    dbus-daemon --session --fork --print-address=1 --print-pid=1 > "$SESSION_DIR/bus"
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$SESSION_DIR/bus")
    session_bus_pid=$(sed -n 2p "$SESSION_DIR/bus")

    # -displayfd picks a free display; -noreset keeps the resources set below once xrdb leaves.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
        3> "$SESSION_DIR/display" > "$SESSION_DIR/xvfb.log" 2>&1 &
    session_xvfb_pid=$!
    local number=
    for _ in $(seq 100); do
        number=$(cat "$SESSION_DIR/display" 2> /dev/null)
        [ -n "$number" ] && break
        sleep 0.1
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$SESSION_DIR/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$number"
    if [ -n "$dpi" ]; then
        echo "Xft.dpi: $dpi" | xrdb -nocpp -merge
        xrdb -query | grep -q "^Xft.dpi:[[:space:]]*$dpi\$" || {
            echo "could not set Xft.dpi" >&2
            return 1
        }
    fi
}

# The program a test started in the session, by its id.
app_pid=

session_stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2> /dev/null
        wait "$app_pid" 2> /dev/null
        app_pid=
    fi
    session_stop
}

session_stop() {
    if [ -n "$XDG_RUNTIME_DIR" ] && [ -n "$SESSION_DIR" ]; then
        # The accessibility bus and registry were activated from our bus and carry our runtime
        # folder in their environment: stop exactly those.
        local pid
        for pid in $(pgrep at-spi 2> /dev/null); do
            if grep -qz "^XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\$" "/proc/$pid/environ" 2> /dev/null; then
                kill "$pid" 2> /dev/null
            fi
        done
    fi
    [ -n "$session_bus_pid" ] && kill "$session_bus_pid" 2> /dev/null
    if [ -n "$session_xvfb_pid" ]; then
        kill "$session_xvfb_pid" 2> /dev/null
        wait "$session_xvfb_pid" 2> /dev/null
    fi
    session_bus_pid=
    session_xvfb_pid=
    [ -n "$SESSION_DIR" ] && rm -rf "$SESSION_DIR"
    SESSION_DIR=
}

wait_for_window() {
    local title="$1" pid="$2"
    WINDOW=
    for _ in $(seq 200); do
        WINDOW=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2> /dev/null | head -1)
        [ -n "$WINDOW" ] && return 0
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}
