#!/usr/bin/env bash
# Installs the package that make-deb.sh built with apt (pulling its dependencies), checks what
# dpkg recorded, starts the installed /usr/bin/teclandia on the display of scripts/with-desktop.sh,
# waits for its window and ends it with its "Sair" button. The package is removed again afterwards unless it
# was already installed before. Needs root or password-less sudo; exits 77 (skipped) otherwise.
#
#   with-desktop.sh deb_install_run.sh DEB_BUILD_DIR APP_ID
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app_id="$2"
source "$here/deb.sh"
find_deb "$1"

SUDO=()
if ((EUID != 0)); then
    if ! sudo -n true 2> /dev/null; then
        echo "SKIP: installing a package needs root or password-less sudo"
        exit 77
    fi
    SUDO=(sudo -n)
fi

installed_before=0
dpkg-query -W -f='${Status}' teclandia 2> /dev/null | grep -q "install ok installed" &&
    installed_before=1

source "$here/window.sh"
cleanup() {
    stop_app
    if ((installed_before == 0)); then
        DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get remove -y -qq \
            -o DPkg::Lock::Timeout=600 teclandia > /dev/null 2>&1
    fi
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

echo "installing $DEB"
if ! DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -q --reinstall \
    -o DPkg::Lock::Timeout=600 "$DEB" > "$1/apt-install.log" 2>&1; then
    cat "$1/apt-install.log"
    echo "FAIL: apt-get could not install the package"
    exit 1
fi

field() { dpkg-query -W -f="\${$1}" teclandia; }
[ "$(field Section)" = education ] || fail "Section is '$(field Section)', expected education"
[ -n "$(field Maintainer)" ] || fail "the package has no maintainer"
depends=$(field Depends)
echo "Depends: $depends"
for dependency in libcanberra-pulse fonts-liberation fonts-dejavu-core qt6-translations-l10n \
    libqt6widgets6 libcanberra0; do
    grep -qE "(^|, )$dependency( |,|$)" <<< "$depends" || fail "Depends lacks $dependency"
done
for dependency in libcanberra-pulse fonts-liberation fonts-dejavu-core qt6-translations-l10n; do
    dpkg-query -W -f='${Status}' "$dependency" 2> /dev/null | grep -q "install ok installed" ||
        fail "apt did not install the dependency $dependency"
done
listed=$(dpkg -L teclandia)
for file in /usr/bin/teclandia \
    "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
    "/usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    /usr/share/teclandia/som/TYPE.wav /usr/share/teclandia/som/APPLAUSE.wav \
    /usr/share/man/man1/teclandia.1.gz /usr/share/doc/teclandia/copyright; do
    grep -qxF "$file" <<< "$listed" || fail "the package does not own $file"
    [ -f "$file" ] || fail "$file is not installed"
done

# The installed program, as the menu entry starts it: by name, from PATH.
exec_name=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app_id.desktop" | cut -d' ' -f1)
(cd / && PATH=/usr/bin:/bin PULSE_SERVER=unix:/nonexistent exec "$exec_name") \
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
startup_class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$app_id.desktop")
grep -qF "\"$startup_class\"" <<< "$wm_class" ||
    fail "window class ($wm_class) does not match StartupWMClass=$startup_class"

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
echo "installed package runs and ends cleanly"
