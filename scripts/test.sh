#!/usr/bin/env bash
# Builds and runs the whole test suite: the warning-free build with every test
# (the window tests under Xvfb included), then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-deps.sh" test

run_suite() {
  local name=$1
  shift
  echo "=== $name build ==="
  cmake -S "$top" -B "$top/build/$name" -DQUORVIN_WERROR=ON "$@" >/dev/null
  cmake --build "$top/build/$name" -j"$jobs"
  echo "=== $name tests ==="
  ctest --test-dir "$top/build/$name" -j"$jobs" --output-on-failure --timeout 600
}

run_suite test -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite asan -DCMAKE_BUILD_TYPE=Debug -DQUORVIN_SANITIZE=ON -DQUORVIN_BUILD_BENCH=OFF
echo "All test suites passed."
