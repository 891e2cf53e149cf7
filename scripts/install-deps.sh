#!/usr/bin/env bash
# Installs the Debian packages TECLANDIA needs: to build and run it, with --test also to test it
# (a private X server, sound server and accessibility bus), with --windows to cross-build the
# Windows program and run it under Wine. The options add up. Safe to run again.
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
  clang libclang-rt-14-dev valgrind hyperfine
  desktop-file-utils appstream lintian file
  dpkg-dev
)

# The Windows build: mingw-w64 (posix thread model), GoogleTest's sources, Wine, the fonts its
# font replacements point at, the icon tools, the installer maker, and the pt_BR locale Wine
# takes the Brazilian regional settings from.
WINDOWS_PACKAGES=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  googletest
  wine wine64
  fonts-liberation
  librsvg2-bin imagemagick
  nsis
  locales
)

packages=("${BUILD_PACKAGES[@]}")
windows=
for option in "$@"; do
  case "$option" in
  --test) packages+=("${TEST_PACKAGES[@]}") ;;
  --windows) packages+=("${WINDOWS_PACKAGES[@]}"); windows=1 ;;
  *) echo "usage: $0 [--test] [--windows]" >&2; exit 2 ;;
  esac
done

SUDO=()
if ((EUID != 0)); then
  SUDO=(sudo)
fi

# Wine's Windows locale follows the Unix one, which must have been generated.
ensure_pt_br_locale() {
  if locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
    return 0
  fi
  "${SUDO[@]}" sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen >/dev/null
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ -n "$windows" ]]; then
  ensure_pt_br_locale
fi
