# Sourced by the package tests.
#
#   find_deb DEB_BUILD_DIR   sets DEB to the absolute path of the one teclandia_*.deb there, or
#                            fails the test

find_deb() {
    local packages=("$1"/teclandia_*.deb)
    if [[ ${#packages[@]} -ne 1 || ! -f "${packages[0]}" ]]; then
        echo "FAIL: expected one teclandia_*.deb in $1"
        exit 1
    fi
    DEB="$(cd "$(dirname "${packages[0]}")" && pwd)/$(basename "${packages[0]}")"
}
