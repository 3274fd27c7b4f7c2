#!/usr/bin/env bash
# Builds the benchmarks and the program with the default release flags and
# prints one markdown table to stdout:
#  - for each world, a naive full recount, the plain reference step, the fast
#    step and its ratio to the reference
#    (and, on processors with AVX2, the fast step with its 128-bit SSSE3
#    kernels only);
#  - the fast step on the young soup against the floor: one memcpy of a byte
#    grid of that world (255 x 256, 64 KiB), measured in the same run, and the
#    SSSE3 kernels against AVX2;
#  - the run loop (Status, delay 0) against the bare step, on the scripted
#    backend (run_loop_bench) and in a real window under Xvfb (window_bench.sh),
#    with how often the window presents a frame;
#  - the Block redraw pass against the step (redraw_bench);
#  - the processor time of the pages that only wait for a key (idle_cpu.sh);
#  - when the browser version is built (scripts/web.sh build), its run loop
#    against the window's and its processor time while it waits, in headless
#    Chromium (web_bench.sh); the step alone on WebAssembly SIMD against the
#    native one, the bound of the page's rate (web_step_bench.sh); and how
#    fast the page loads: the bytes of a first visit and the time to its
#    first frame, throttled to 1.6 Mbit/s too, and offline from the service
#    worker's cache (web_load_bench.mjs).
# In the rows after the generation step's, the two time columns are the ones
# the row names in parentheses, and the ratio is the first over the second.
# Build output and the benchmarks' own reports go to stderr. Without Xvfb and
# xdotool the rows of the real window are left out, and without the browser
# build, Chromium or Node.js the browser's rows.
#
#   bench/run.sh [build-dir]     default build dir: build-bench at the top of the repository
#
# BENCH_REPETITIONS (default 5) sets how many times each benchmark runs; the
# table shows the median. WINDOW_SECONDS (default 3) is the length of each run
# in the window, WINDOW_RUNS (default 9) how many runs measure the run loop
# there. WEB_BUILD (default build/web at the top of the repository) is where
# scripts/web.sh built the browser version; WEB_RUNS (default 5) is how many
# pairs of runs measure its run loop. QUORVIN_CMAKE_ARGS passes extra options
# to cmake.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
repetitions=${BENCH_REPETITIONS:-5}
# The repetitions of the benchmarks set against each other alternate in a
# random order, so that a slower spell of a shared machine falls on both sides.
options=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
  --benchmark_report_aggregates_only=true)

# shellcheck disable=SC2086  # QUORVIN_CMAKE_ARGS is a list of options
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVIN_BUILD_TESTS=OFF \
  -DQUORVIN_BUILD_BENCH=ON ${QUORVIN_CMAKE_ARGS:-} >&2
cmake --build "$build" -j"$(nproc)" --target generation_bench run_loop_bench redraw_bench \
  present_log quorvin >&2

# The generation step: the table's header and one row per world.
"$build/bench/generation_bench" --table "${options[@]}"

# The run loop on the scripted backend, then the redraw pass.
"$build/bench/run_loop_bench" --table "${options[@]}"
"$build/bench/redraw_bench" --table "${options[@]}"

# The program in a real window.
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
  "$root/bench/window_bench.sh" "$build" "${WINDOW_SECONDS:-3}" "${WINDOW_RUNS:-9}"
  "$root/bench/idle_cpu.sh" "$build"
  # The browser version, set against the window; built only by scripts/web.sh
  # (it needs Emscripten), so measured only when that build is there.
  web=${WEB_BUILD:-$root/build/web}
  if [ -f "$web/site/index.html" ] && command -v node > /dev/null && [ -x /usr/bin/chromium ]; then
    "$root/bench/web_bench.sh" "$web" "$build" "${WINDOW_SECONDS:-3}" "${WEB_RUNS:-5}"
    "$root/bench/web_step_bench.sh" "$web" "$build" "${WEB_RUNS:-5}"
    timeout 600 node "$root/bench/web_load_bench.mjs" "$web/site" "${WEB_RUNS:-5}"
  else
    echo "no browser build in $web (scripts/web.sh build), Node.js or Chromium: no rows for the browser" >&2
  fi
else
  echo "Xvfb or xdotool missing: no rows for the real window" >&2
fi
