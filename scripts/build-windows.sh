#!/usr/bin/env bash
# Cross-builds the Windows program (Release) with mingw-w64 into build/windows/, with its
# installer build/windows/teclandia-<version>-setup.exe (NSIS), and prints the path of
# teclandia.exe and then, as its last line, the installer's. Installs what it needs first.
#   scripts/build-windows.sh            the program
#   TESTS=1 scripts/build-windows.sh    also the test programs (run them with scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --windows

BUILD=build/windows
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING="$([[ "${TESTS:-0}" == 1 ]] && echo ON || echo OFF)" \
  "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j "${JOBS:-2}"

exe=$PWD/$BUILD/windows/win32/teclandia.exe
setup=$(sed -n 's/^TECLANDIA_SETUP:INTERNAL=//p' "$BUILD/CMakeCache.txt")
for made in "$exe" "$setup"; do
  if [[ -z "$made" || ! -f "$made" ]]; then
    echo "build-windows.sh: the build made no ${made:-installer} (is makensis installed?)" >&2
    exit 1
  fi
done
echo "$exe"
echo "$setup"
