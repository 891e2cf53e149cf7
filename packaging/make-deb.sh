#!/usr/bin/env bash
# Builds the Debian package of TECLANDIA: configures a release build for the prefix /usr (the sound
# folder is fixed at compile time, so it must be the package's own), builds it and runs CPack.
#
#   packaging/make-deb.sh [BUILD_DIR]      default: build/deb in the project folder
#
# Prints the path of the .deb on its last line of output.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build/deb}"

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja > /dev/null; then
  generator=(-G Ninja)
fi
# Debian's hardening flags (fortified functions, full RELRO, immediate binding), as a Debian
# build would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags=()
if command -v dpkg-buildflags > /dev/null; then
  cd "$source_dir"
  flags=(
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  )
  cd - > /dev/null
fi
cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" "${flags[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTECLANDIA_QT_FRONTEND=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DTECLANDIA_DEBIAN_PACKAGE=ON > /dev/null
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build_dir"/teclandia_*.deb
(cd "$build_dir" && cpack -G DEB > cpack.log) || {
  cat "$build_dir/cpack.log" >&2
  exit 1
}
packages=("$build_dir"/teclandia_*.deb)
if [[ ${#packages[@]} -ne 1 || ! -f "${packages[0]}" ]]; then
  echo "make-deb.sh: CPack made no teclandia_*.deb; its log:" >&2
  cat "$build_dir/cpack.log" >&2
  exit 1
fi
echo "${packages[0]}"
