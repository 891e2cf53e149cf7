#!/usr/bin/env bash
# Installs the Debian packages TECLANDIA needs: to build and run it, with --test also to test it
# (a private X server, sound server and accessibility bus), with --windows to cross-build the
# Windows program and run it under Wine. The options add up. Safe to run again.
#
#   scripts/install-deps.sh [--test] [--windows] [--ci] [--dry-run]
#
# --ci adds what CI itself uses: mmdebstrap, which makes the root of the other Debian release
# (.ci/in-debian-root.sh).
#
# The tests start a private sound server of the kind the machine already has, and never install a
# second kind beside it: two servers installed side by side fight over the same socket at the
# next login. With PipeWire's PulseAudio service installed (most desktops today) that is PipeWire
# (pipewire, pipewire-pulse, wireplumber); otherwise, and on a bare machine, PulseAudio.
# TECLANDIA_SOUND_SERVERS="pulseaudio pipewire" asks for both kinds (CI does, to test against
# both); a kind that would sit beside the other one installed is left out, with a note.
# --dry-run prints what would be installed and installs nothing.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libpulse-dev
  fonts-liberation fonts-dejavu-core
  librsvg2-bin
)
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps x11-xkb-utils x11-xserver-utils xclip imagemagick openbox
  pulseaudio-utils
  dbus at-spi2-core python3-pyatspi
  ibus sway xwayland wtype qt6-wayland iproute2
  clang valgrind strace
  desktop-file-utils appstream lintian file
  dpkg-dev
  tzdata
  # Loads every core while the exit tests close the window (tests/e2e/test_exit_under_load.py).
  stress-ng
  # The sources of the pt_BR.UTF-8 locale the build compiles for the tests (cmake/TeclandiaLocale.cmake).
  locales
)

# The packages of each kind of sound server the tests can start (scripts/with-sound-server.sh).
PULSEAUDIO_PACKAGES=(pulseaudio)
PIPEWIRE_PACKAGES=(pipewire pipewire-pulse wireplumber)

# The Windows build: mingw-w64 (posix thread model), GoogleTest's sources, Wine, the fonts its
# font replacements point at, the icon tools, the installer maker, the sources of the pt_BR
# locale Wine takes the Brazilian regional settings from (the build compiles it into its own tree
# with localedef: the machine's locales are left as they are), and the time zones the clock
# tests run in.
WINDOWS_PACKAGES=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  googletest
  wine wine64
  fonts-liberation
  librsvg2-bin imagemagick
  nsis
  locales tzdata
)

# CI's own tools (--ci).
CI_PACKAGES=(mmdebstrap)

test=
windows=
ci=
dry_run=
for arg in "$@"; do
  case "$arg" in
  --test) test=1 ;;
  --windows) windows=1 ;;
  --ci) ci=1 ;;
  --dry-run) dry_run=1 ;;
  *) echo "install-deps.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The kinds of sound server to install for the tests, as explained at the top.
sound_servers() {
  local has_pulseaudio= has_pipewire= wanted kind
  installed pulseaudio && has_pulseaudio=1
  installed pipewire-pulse && has_pipewire=1
  if [[ -n ${TECLANDIA_SOUND_SERVERS:-} ]]; then
    wanted=$TECLANDIA_SOUND_SERVERS
  elif [[ -n $has_pipewire ]]; then
    wanted=pipewire
  else
    wanted=pulseaudio
  fi
  for kind in $wanted; do
    case "$kind" in
    pulseaudio)
      if [[ -n $has_pipewire && -z $has_pulseaudio ]]; then
        echo "install-deps.sh: PipeWire's PulseAudio service is installed; not installing" \
          "PulseAudio beside it (the tests use PipeWire)" >&2
        continue
      fi ;;
    pipewire)
      if [[ -n $has_pulseaudio && -z $has_pipewire ]]; then
        echo "install-deps.sh: PulseAudio is installed; not installing PipeWire's PulseAudio" \
          "service beside it (the PipeWire tests will not run)" >&2
        continue
      fi ;;
    *) echo "install-deps.sh: unknown sound server '$kind' (pulseaudio or pipewire)" >&2; exit 2 ;;
    esac
    echo "$kind"
  done
}

SUDO=()
if ((EUID != 0)); then
  SUDO=(sudo)
fi

# apt-cache knows PACKAGE (a real package of this release, not only a name others provide).
offered() {
  [[ -n $(apt-cache show --no-all-versions "$1" 2>/dev/null) ]]
}

# The runtime (sanitizers, fuzzer) of the release's default clang, by the name the release gives
# it: libclang-rt-dev follows the default clang where apt offers that name; elsewhere it is
# libclang-rt-N-dev for the clang-N the clang package depends on. On a machine whose package lists
# were never fetched, they are fetched first (not in a dry run).
clang_runtime() {
  if ! offered clang && [[ -z $dry_run ]]; then
    "${SUDO[@]}" apt-get update -qq >&2
  fi
  if offered libclang-rt-dev; then
    echo libclang-rt-dev
    return
  fi
  local version
  version=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p')
  if [[ -z $version ]]; then
    echo "install-deps.sh: apt offers no clang runtime (libclang-rt-dev or libclang-rt-N-dev);" \
      "is 'apt-get update' needed?" >&2
    exit 1
  fi
  echo "libclang-rt-${version%%$'\n'*}-dev"
}

packages=("${BUILD_PACKAGES[@]}")
if [[ -n $test ]]; then
  packages+=("${TEST_PACKAGES[@]}")
  runtime=$(clang_runtime)
  packages+=("$runtime")
  kinds=$(sound_servers)
  for kind in $kinds; do
    case "$kind" in
    pulseaudio) packages+=("${PULSEAUDIO_PACKAGES[@]}") ;;
    pipewire) packages+=("${PIPEWIRE_PACKAGES[@]}") ;;
    esac
  done
fi
if [[ -n $windows ]]; then
  packages+=("${WINDOWS_PACKAGES[@]}")
fi
if [[ -n $ci ]]; then
  packages+=("${CI_PACKAGES[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [[ -n $dry_run ]]; then
  echo "${missing[*]}"
  exit 0
fi
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  # Through env: sudo would drop the variable from apt-get's environment.
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
    -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
