#!/usr/bin/env bash
# Installs what TECLANDIA needs, builds it, installs it and starts it.
# As root (sudo) it installs to /usr/local, otherwise to ~/.local. PREFIX=... chooses another place.
#
# Under sudo only the packages and the installation use root: the build tree is built by the user
# who called sudo and stays theirs, and the program starts as that user on their display. Logged
# in as root itself, it builds and installs but does not start the program.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/release

# The user to build and run as: the one who called sudo, when there is one.
user=
if ((EUID == 0)) && [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]]; then
  user=$SUDO_USER
fi

# as_user CMD...: runs CMD as that user, or as whoever runs this script.
as_user() {
  if [[ -n $user ]]; then
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

bash scripts/install-deps.sh
if [[ -z "${PREFIX:-}" ]]; then
  if ((EUID == 0)); then PREFIX=/usr/local; else PREFIX="$HOME/.local"; fi
fi

if [[ -n $user ]]; then
  # A build tree left owned by root (by an earlier run as root) is handed back to the user, who
  # owns the project folder it lives in.
  if [[ -e $BUILD ]] && [[ -n $(find "$BUILD" ! -user "$user" -print -quit) ]]; then
    chown -R "$user:" "$BUILD"
  fi
  if [[ ! -e build ]]; then
    as_user mkdir build
  elif [[ $(stat -c %U build) != "$user" ]]; then
    chown "$user:" build
  fi
fi
as_user cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
as_user cmake --build "$BUILD"
cmake --install "$BUILD" >/dev/null
# The one file the installation writes into the build tree.
if [[ -n $user && -e $BUILD/install_manifest.txt ]]; then
  chown "$user:" "$BUILD/install_manifest.txt"
fi
echo "TECLANDIA installed in $PREFIX (sounds in $PREFIX/share/teclandia/som/)"

if ((EUID == 0)) && [[ -z $user ]]; then
  echo "Not started as root: start it as your own user with $PREFIX/bin/teclandia"
  exit 0
fi
if [[ -z $user ]]; then
  exec "$PREFIX/bin/teclandia"
fi

# The user's own session, as sudo left it: their display, their runtime folder (sound server,
# session bus) and their home, never root's.
uid=$(id -u "$user")
home=$(getent passwd "$user" | cut -d: -f6)
session=(HOME="$home" USER="$user" LOGNAME="$user" PATH="$PATH")
for name in DISPLAY XAUTHORITY WAYLAND_DISPLAY LANG LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE \
  LC_NUMERIC LC_TIME QT_QPA_PLATFORM QT_IM_MODULE; do
  [[ -n ${!name:-} ]] && session+=("$name=${!name}")
done
if [[ -d /run/user/$uid ]]; then
  session+=(XDG_RUNTIME_DIR="/run/user/$uid")
  [[ -S /run/user/$uid/bus ]] && session+=(DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus")
fi
exec runuser -u "$user" -- env -i "${session[@]}" "$PREFIX/bin/teclandia"
