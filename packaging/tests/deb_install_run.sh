#!/usr/bin/env bash
# Installs the package that make-deb.sh built and checks it as installed: what dpkg recorded
# (section, maintainer, dependencies, the files it owns); then starts the installed program as
# its menu entry does, on the display of scripts/with-desktop.sh, hears a key's click played from
# the package's sound folder, and ends the program with its "Sair" button.
#
# Outside CI (CI unset or false) nothing is installed on the machine: dpkg unpacks the package into
# a throwaway root in the build tree (DEB_BUILD_DIR/root), apt only simulates the installation to
# show that its dependencies resolve, and the program runs in a mount namespace of its own where
# that root's /usr lies over the machine's, so that it finds its files where the package puts them
# and an installed TECLANDIA is neither touched nor seen. Needs unshare with user namespaces and
# overlay mounts; exits 77 (skipped) otherwise. In CI, on a machine that is thrown away
# afterwards, apt installs the package system-wide with its dependencies and removes it again;
# that needs root or password-less sudo (exits 77 otherwise) and fails rather than replace an
# installed TECLANDIA.
#
#   with-desktop.sh deb_install_run.sh DEB_BUILD_DIR APP_ID
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
app_id="$2"
source "$here/deb.sh"
find_deb "$build"

in_ci() {
    case ${CI:-} in
    "" | false | 0) return 1 ;;
    esac
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# installed_here PACKAGE: whether dpkg lists PACKAGE as installed on this machine.
installed_here() {
    dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q "install ok installed"
}

source "$here/window.sh"
recorder_pid=
cleanup_install=
cleanup() {
    stop_app
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2> /dev/null && wait "$recorder_pid"
    [ -n "$cleanup_install" ] && $cleanup_install
}
trap cleanup EXIT

if in_ci; then
    SUDO=()
    if ((EUID != 0)); then
        if ! sudo -n true 2> /dev/null; then
            echo "SKIP: installing a package needs root or password-less sudo"
            exit 77
        fi
        SUDO=(sudo -n)
    fi
    if installed_here teclandia; then
        echo "FAIL: TECLANDIA is installed on this machine already; it is never replaced"
        exit 1
    fi
    remove_package() {
        "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
            -o DPkg::Lock::Timeout=600 teclandia > /dev/null 2>&1
    }
    cleanup_install=remove_package
    echo "installing $DEB with apt"
    if ! "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        -o DPkg::Lock::Timeout=600 "$DEB" > "$build/apt-install.log" 2>&1; then
        cat "$build/apt-install.log"
        echo "FAIL: apt-get could not install the package"
        exit 1
    fi
    root=
    dpkg_query=(dpkg-query)
    # The installed program, as it is.
    as_installed=(sh -c 'exec "$@"' sh)
else
    root="$(cd "$build" && pwd)/root"
    rm -rf "$root"
    mkdir -p "$root/usr" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" || exit 1
    touch "$root/var/lib/dpkg/status"
    # The program sees the throwaway root's /usr over the machine's; nothing else does.
    as_installed=(unshare --user --map-root-user --mount sh -c
        'mount -t overlay overlay -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$root")
    if ! "${as_installed[@]}" true 2> /dev/null; then
        echo "SKIP: no mount namespace with an overlay of /usr here (unshare --user --mount)"
        exit 77
    fi
    echo "installing $DEB into $root"
    # Its dependencies are the machine's, which the root's database does not list.
    if ! dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$DEB" \
        > "$build/dpkg-install.log" 2>&1; then
        cat "$build/dpkg-install.log"
        echo "FAIL: dpkg could not install the package into $root"
        exit 1
    fi
    dpkg_query=(dpkg-query --admindir="$root/var/lib/dpkg")
fi

field() { "${dpkg_query[@]}" -W -f="\${$1}" teclandia; }
[ "$(field Section)" = education ] || fail "Section is '$(field Section)', expected education"
[ -n "$(field Maintainer)" ] || fail "the package has no maintainer"
depends=$(field Depends)
echo "Depends: $depends"
for dependency in libpulse0 fonts-liberation fonts-dejavu-core qt6-translations-l10n \
    libqt6widgets6; do
    grep -qE "(^|, )$dependency( |,|$)" <<< "$depends" || fail "Depends lacks $dependency"
done
if in_ci; then
    for dependency in libpulse0 fonts-liberation fonts-dejavu-core qt6-translations-l10n; do
        installed_here "$dependency" || fail "apt did not install the dependency $dependency"
    done
else
    # What apt would do, were the package installed here: its dependencies must resolve.
    if ! apt-get install -s -q "$DEB" > "$build/apt-simulate.log" 2>&1; then
        cat "$build/apt-simulate.log"
        fail "apt could not resolve the package's dependencies"
    fi
    also=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$build/apt-simulate.log" | grep -vx teclandia | xargs)
    [ -n "$also" ] && echo "apt would also install: $also"
fi
listed=$("${dpkg_query[@]}" -L teclandia)
for file in /usr/bin/teclandia \
    "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
    "/usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    /usr/share/teclandia/som/TYPE.wav /usr/share/teclandia/som/APPLAUSE.wav \
    /usr/share/man/man1/teclandia.1.gz /usr/share/doc/teclandia/copyright; do
    grep -qxF "$file" <<< "$listed" || fail "the package does not own $file"
    [ -f "$root$file" ] || fail "$file is not installed"
done

# The installed program, as the menu entry starts it: by name, from PATH.
desktop_entry="$root/usr/share/applications/$app_id.desktop"
exec_name=$(sed -n 's/^Exec=//p' "$desktop_entry" | cut -d' ' -f1)
(cd / && PATH=/usr/bin:/bin exec "${as_installed[@]}" "$exec_name") \
    > "$TECLANDIA_SESSION/app.log" 2>&1 &
app_pid=$!
if ! wait_for_window TECLANDIA "$app_pid"; then
    cat "$TECLANDIA_SESSION/app.log"
    fail "the installed program showed no window titled TECLANDIA"
    exit 1
fi
echo "window $WINDOW: $(xwininfo -id "$WINDOW" | grep -E 'Width|Height' | tr -s ' \n' ' ')"
# The desktop entry's StartupWMClass must match the window's class, so docks group them.
wm_class=$(xprop -id "$WINDOW" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
grep -qF "\"$startup_class\"" <<< "$wm_class" ||
    fail "window class ($wm_class) does not match StartupWMClass=$startup_class"

# A key typed into field 1 (design rectangle 88, 64, 465 x 26) clicks: the program found the
# package's sound folder. The null sink of the desktop's sound server is recorded meanwhile.
recording="$TECLANDIA_SESSION/key.raw"
parec -d nullsink.monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=20 \
    > "$recording" 2> /dev/null &
recorder_pid=$!
peak() {
    /usr/bin/python3 -c 'import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[:len(data) // 2 * 2])
print(max(map(abs, samples), default=0))' "$recording"
}
for _ in $(seq 50); do
    [ -s "$recording" ] && break
    sleep 0.1
done
xdotool mousemove --window "$WINDOW" 300 77 click 1 sleep 0.3 key a
heard=0
for _ in $(seq 50); do
    heard=$(peak)
    ((heard > 1000)) && break
    sleep 0.1
done
kill "$recorder_pid" 2> /dev/null
wait "$recorder_pid" 2> /dev/null
recorder_pid=
((heard > 1000)) || fail "no click was heard for a key (loudest sample $heard)"

# "Sair" (design rectangle 400, 280, 97 x 41) ends the program with exit code 0.
xdotool mousemove --window "$WINDOW" 448 300 click 1
exit_code=
for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2> /dev/null; then
        wait "$app_pid"
        exit_code=$?
        app_pid=
        break
    fi
    sleep 0.1
done
if [ -z "$exit_code" ]; then
    fail "the program did not end after a click on Sair"
elif [ "$exit_code" -ne 0 ]; then
    cat "$TECLANDIA_SESSION/app.log"
    fail "the program ended with exit code $exit_code"
fi

if ((failures)); then
    exit 1
fi
echo "installed package runs, clicks and ends cleanly"
