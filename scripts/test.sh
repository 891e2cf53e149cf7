#!/usr/bin/env bash
# Installs what the tests need, builds TECLANDIA and runs every test. The tests that need a sound
# server, an X server or an accessibility bus start private ones of their own; the sound tests run
# at PulseAudio and, labelled pipewire, at PipeWire (TECLANDIA_SOUND_SERVERS: see install-deps.sh).
#   scripts/test.sh              the whole suite, then the Windows build's suite under Wine
#   SANITIZE=1 scripts/test.sh   the Linux suite under AddressSanitizer and UBSan
#   WINDOWS=0 scripts/test.sh    the Linux suite only
#   TEST_JOBS=1 scripts/test.sh  the Linux suite one test at a time (default: one a core)
set -euo pipefail
cd "$(dirname "$0")/.."

WINDOWS=${WINDOWS:-1}
if [[ "${SANITIZE:-0}" == 1 ]]; then
  WINDOWS=0
fi
if [[ "$WINDOWS" == 1 ]]; then
  bash scripts/install-deps.sh --test --windows
else
  bash scripts/install-deps.sh --test
fi

BUILD=build/test
FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ "${SANITIZE:-0}" == 1 ]]; then
  BUILD=build/sanitize
  FLAGS=(-DCMAKE_BUILD_TYPE=Debug -DTECLANDIA_SANITIZE=ON)
fi
# In CI (CI set, as CI services set it) a warning in our own code fails every build, the fuzz
# targets' (scripts/fuzz.sh) too.
export TECLANDIA_WERROR=OFF
[[ -n ${CI:-} ]] && TECLANDIA_WERROR=ON
FLAGS+=(-DTECLANDIA_WERROR="$TECLANDIA_WERROR")
# Installed into the build tree, so the tests can run the program as a user would.
cmake -S . -B "$BUILD" -G Ninja "${FLAGS[@]}" -DCMAKE_INSTALL_PREFIX="$PWD/$BUILD/stage" >/dev/null
cmake --build "$BUILD"
cmake --install "$BUILD" >/dev/null
# The package tests build their own Release tree, valgrind cannot run a sanitized program, the
# scripts' tests do not run the program, and the other desktops (IBus, Wayland) run the program's
# code that the X scenarios run: none is repeated under the sanitizers.
EXCLUDE=()
if [[ "${SANITIZE:-0}" == 1 ]]; then
  EXCLUDE=(-LE "packaging|valgrind|scripts|desktops")
fi
# Side by side, one test a core (TEST_JOBS chooses another number): what cannot share the machine
# says so through its CTest properties (RESOURCE_LOCK, PROCESSORS).
ctest --test-dir "$BUILD" --output-on-failure --timeout 600 -j "${TEST_JOBS:-$(nproc)}" \
  "${EXCLUDE[@]}"

# A short fuzzing run of the rate and elapsed texts against their reference.
if [[ "${SANITIZE:-0}" != 1 ]]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
fi

# The Windows program and its tests, cross-built with mingw-w64 from the same sources and run
# under Wine in a private prefix (build/wine-prefix), inside a private desktop.
if [[ "$WINDOWS" == 1 ]]; then
  WINDOWS_BUILD=build/test-windows
  cmake -S . -B "$WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DTECLANDIA_WERROR="$TECLANDIA_WERROR" >/dev/null
  cmake --build "$WINDOWS_BUILD"
  # Two runs on one machine (CI's two releases) take turns here when given the same lock file:
  # Wine's sound output splits the clicks the scenarios count when two Wine sessions share it.
  turn=()
  [[ -n ${TECLANDIA_WINE_LOCK:-} ]] && turn=(flock "$TECLANDIA_WINE_LOCK")
  "${turn[@]}" scripts/with-desktop.sh scripts/with-wine.sh \
    ctest --test-dir "$WINDOWS_BUILD" --output-on-failure --timeout 600
fi
