#!/usr/bin/env bash
# Builds and runs the whole test suite: the warning-free release build with
# every test (the window tests under Xvfb included), the Debian package made,
# checked, installed and removed again, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, a warning-free build with
# clang, and a minute of fuzzing the world file reader.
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

# The release flags are the ones the run command builds with.
run_suite test -DCMAKE_BUILD_TYPE=Release
echo "=== Debian package ==="
"$top/tests/package/package_test.sh" "$top"
run_suite asan -DCMAKE_BUILD_TYPE=Debug -DQUORVIN_SANITIZE=ON -DQUORVIN_BUILD_BENCH=OFF

echo "=== clang build (warnings as errors) ==="
cmake -S "$top" -B "$top/build/clang" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DQUORVIN_WERROR=ON >/dev/null
cmake --build "$top/build/clang" -j"$jobs"
echo "=== fuzzing the world file reader for 60 seconds ==="
cmake -S "$top" -B "$top/build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVIN_BUILD_FUZZ=ON -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF \
  -DQUORVIN_BUILD_SDL=OFF >/dev/null
cmake --build "$top/build/fuzz" --target world_reader_fuzz -j"$jobs"
mkdir -p "$top/build/fuzz/corpus"
"$top/build/fuzz/fuzz/world_reader_fuzz" -max_total_time=60 -max_len=8192 -timeout=10 \
  "$top/build/fuzz/corpus" "$top/fuzz/corpus"

echo "All test suites passed."
