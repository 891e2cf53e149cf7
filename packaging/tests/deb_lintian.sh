#!/usr/bin/env bash
# lintian on the package that make-deb.sh built: every tag is shown, errors fail the test.
#
#   deb_lintian.sh DEB_BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/deb.sh"
find_deb "$1"
report=$(lintian --display-level '>=pedantic' "$DEB" 2>&1)
status=$?
echo "$report"
errors=$(grep -c '^E: ' <<< "$report")
if ((errors > 0)); then
    echo "FAIL: lintian reports $errors error(s)"
    exit 1
fi
# Status 2 is lintian failing on its own (not on the package).
if ((status > 1)); then
    echo "FAIL: lintian did not run (status $status)"
    exit 1
fi
echo "lintian: no errors"
