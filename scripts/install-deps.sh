#!/usr/bin/env bash
# Installs the Debian packages TECLANDIA needs: to build and run it, or with --test also to test
# it (a private X server, sound server and accessibility bus). Safe to run again.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libcanberra-dev libcanberra-pulse
  fonts-liberation fonts-dejavu-core
  librsvg2-bin
)
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps x11-xkb-utils x11-xserver-utils xclip imagemagick openbox
  pulseaudio pulseaudio-utils
  dbus at-spi2-core python3-pyatspi
  ibus sway xwayland wtype qt6-wayland iproute2
  clang libclang-rt-14-dev valgrind hyperfine
  desktop-file-utils appstream lintian file
  dpkg-dev
)

packages=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${TEST_PACKAGES[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if ((EUID != 0)); then
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
