#!/usr/bin/env bash
# Builds the benchmarks with the default release flags and prints one markdown
# table of medians to stdout: for each world, the plain reference step, the
# fast step and their ratio (and, on processors with AVX2, the fast step with
# its SSE2 kernels only). Build output and the benchmark's own report go to
# stderr.
#
#   bench/run.sh [build-dir]     default build dir: build-bench at the top of the repository
#
# BENCH_REPETITIONS (default 5) sets how many times each benchmark runs; the
# table shows the median. QUORVIN_CMAKE_ARGS passes extra options to cmake.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
repetitions=${BENCH_REPETITIONS:-5}

# shellcheck disable=SC2086  # QUORVIN_CMAKE_ARGS is a list of options
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVIN_BUILD_TESTS=OFF \
  -DQUORVIN_BUILD_BENCH=ON ${QUORVIN_CMAKE_ARGS:-} >&2
cmake --build "$build" -j"$(nproc)" --target generation_bench >&2

# The generation step: the table's header and one row per world.
"$build/bench/generation_bench" --table --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true

# ---------------------------------------------------------------------------
# RUN-LOOP ROWS GO HERE.
# The run-loop measurements (Status style, delay 0, on the soup and on its
# ash: cycles of the run loop against the bare step, with the scripted
# backend and in the real window under Xvfb) are to be printed here as more
# rows of the same table, in its columns:
#   | <loop and world> | bare step (us/gen) | one run-loop cycle (us) | ratio |
# There is no run loop to measure yet.
# ---------------------------------------------------------------------------
