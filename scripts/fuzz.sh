#!/usr/bin/env bash
# Fuzzes the rate and elapsed texts against their independent reference with libFuzzer.
#   scripts/fuzz.sh [seconds per target]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-20}
BUILD=build/fuzz
# TECLANDIA_WERROR=ON (scripts/test.sh sets it in CI) makes warnings in our own code errors.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTECLANDIA_FUZZ=ON -DTECLANDIA_QT_FRONTEND=OFF -DBUILD_TESTING=OFF \
  -DTECLANDIA_WERROR="${TECLANDIA_WERROR:-OFF}" >/dev/null
cmake --build "$BUILD" --target fuzz_rate_text fuzz_elapsed_text
for target in fuzz_rate_text fuzz_elapsed_text; do
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${SECONDS_PER_TARGET}s"
  status=0
  "$BUILD/exercise/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
    -artifact_prefix="$BUILD/" "$corpus" >"$BUILD/$target.log" 2>&1 || status=$?
  grep -E "^(Done|stat::number_of_executed_units)" "$BUILD/$target.log" || true
  if ((status != 0)); then
    tail -n 30 "$BUILD/$target.log" >&2
    echo "$target found a difference (inputs saved as $BUILD/crash-*)" >&2
    exit 1
  fi
done
