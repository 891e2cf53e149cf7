# Sourced by the tests that start the program inside scripts/with-desktop.sh.
#
#   wait_for_window TITLE PID   sets WINDOW to the id of PID's visible top-level window named TITLE
#   stop_app                    ends the program in app_pid, if it still runs (also run on exit)

app_pid=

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

stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2> /dev/null
        wait "$app_pid" 2> /dev/null
        app_pid=
    fi
}
