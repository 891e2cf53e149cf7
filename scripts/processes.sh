# Sourced by the scripts that start the tests' private desktops: their session bus, and the ending
# of what a run started, each process by the id it had when it was started or that the bus it
# serves reports, never by a name or an environment variable it may share with other runs.
#
#   start_session_bus FOLDER     starts a private D-Bus session bus; sets bus_pid and bus_address
#   stop_pid PID                 ends a process of this run and waits until it is gone
#   bus_owner_pid BUS NAME       the process id of NAME's owner on the D-Bus bus at address BUS
#   stop_accessibility_bus BUS   ends the accessibility bus that the session bus at BUS started

# start_session_bus FOLDER: starts a D-Bus session bus with its address and log in FOLDER, and
# sets bus_pid and bus_address; says why and fails when it does not start. The bus, and the
# accessibility bus it launches, get no display, not even the caller's own: a launcher built with
# X11 support announces its bus on the display it sees, for other programs there to find. Started
# in the foreground of a background job, so that $! is the bus itself.
start_session_bus() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY \
        dbus-daemon --session --nofork --nopidfile --print-address=3 3> "$1/bus.address" \
        < /dev/null > "$1/bus.log" 2>&1 &
    bus_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/bus.address" ] && break
        kill -0 "$bus_pid" 2> /dev/null || break
        sleep 0.1
    done
    if [ ! -s "$1/bus.address" ]; then
        echo "${0##*/}: could not start the session bus" >&2
        cat "$1/bus.log" >&2
        return 1
    fi
    bus_address=$(sed -n 1p "$1/bus.address")
}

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

# stop_accessibility_bus SESSION-BUS-ADDRESS: a session bus starts the accessibility bus launcher
# on the first request for it, which starts the accessibility bus and, through it, the registry.
# Each bus tells which process owns its name, and those are stopped (the launcher stops its bus
# itself; its children are stopped too in case it could not). Call it before stopping the
# session bus, which answers the first question.
stop_accessibility_bus() {
    local launcher registry= a11y_address a11y_children p
    launcher=$(bus_owner_pid "$1" org.a11y.Bus)
    [ -n "$launcher" ] || return 0
    a11y_address=$(dbus-send --bus="$1" --print-reply=literal --reply-timeout=2000 \
        --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress 2> /dev/null |
        awk '{ print $1 }')
    [ -n "$a11y_address" ] && registry=$(bus_owner_pid "$a11y_address" org.a11y.atspi.Registry)
    a11y_children=$(children_of "$launcher")
    stop_pid "$registry"
    stop_pid "$launcher"
    for p in $a11y_children; do stop_pid "$p"; done
}
