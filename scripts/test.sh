#!/usr/bin/env bash
# Builds and runs the whole test suite: the warning-free release build with
# every test (the window tests under Xvfb included), the Debian package made,
# checked, installed and removed again, the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, a warning-free build with
# clang, the browser version built with Emscripten and tested in Chromium,
# Firefox ESR and WebKitGTK against the native program, and a minute each of
# fuzzing the world file reader, the converter's round trip of worlds through
# RLE and the generation step against the plain one.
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
echo "=== browser build and tests ==="
"$top/scripts/web.sh" test
echo "=== fuzzing: the world file reader, a world's round trip through RLE, and the generation step against the plain one, 60 seconds each ==="
cmake -S "$top" -B "$top/build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVIN_BUILD_FUZZ=ON -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF \
  -DQUORVIN_BUILD_SDL=OFF >/dev/null
cmake --build "$top/build/fuzz" --target world_reader_fuzz world_rle_round_trip_fuzz step_fuzz -j"$jobs"
for fuzzer in world_reader_fuzz world_rle_round_trip_fuzz; do
  mkdir -p "$top/build/fuzz/corpus/$fuzzer"
  "$top/build/fuzz/fuzz/$fuzzer" -max_total_time=60 -max_len=8192 -timeout=10 \
    "$top/build/fuzz/corpus/$fuzzer" "$top/fuzz/corpus"
done
# The step's input is a world and edits, not a file: it starts from nothing.
mkdir -p "$top/build/fuzz/corpus/step_fuzz"
"$top/build/fuzz/fuzz/step_fuzz" -max_total_time=60 -max_len=2048 -timeout=10 \
  "$top/build/fuzz/corpus/step_fuzz"

echo "All test suites passed."
