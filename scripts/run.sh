#!/usr/bin/env bash
# Installs what TECLANDIA needs, builds it, installs it and starts it.
# As root it installs to /usr/local, otherwise to ~/.local. PREFIX=... chooses another place.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [[ -z "${PREFIX:-}" ]]; then
  if ((EUID == 0)); then PREFIX=/usr/local; else PREFIX="$HOME/.local"; fi
fi
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
cmake --build "$BUILD"
cmake --install "$BUILD" >/dev/null
echo "TECLANDIA installed in $PREFIX (sounds in $PREFIX/share/teclandia/som/)"
exec "$PREFIX/bin/teclandia"
