#!/usr/bin/env bash
# The browser version in headless Chromium against the native program in a
# real window under Xvfb, as rows of bench/run.sh's table:
#  - the run loop in the Status style with no delay, on the soup and on its
#    ash (the worlds run_loop_bench --write-worlds writes), for a fixed time:
#    on the page and in the window in turn, cycles counted from the generation
#    the exit prompt writes back to the world file; each page run is set
#    against the window run just before it, and the pair with the median
#    ratio goes into the table;
#  - the processor time of Chromium while the page waits on the help page
#    and in the cell editor (and on a blank page, for scale): of its renderer
#    and of all its processes from /proc, and of the page's main thread from
#    the DevTools protocol, medians of three spans of 10 seconds.
#
#   bench/web_bench.sh <web-build-dir> <native-build-dir> [seconds] [runs]
#
# <web-build-dir> is where scripts/web.sh builds (build/web, the site in its
# site/); <native-build-dir> holds the SDL program and run_loop_bench (as
# bench/run.sh builds them). Each run lasts 3 seconds by default, 5 runs a world.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage='usage: web_bench.sh <web-build-dir> <native-build-dir> [seconds] [runs]'
site=$(cd "${1:?$usage}/site" && pwd)
build=$(cd "${2:?$usage}" && pwd)
seconds=${3:-3}
runs=${4:-5}
# As in window_bench.sh: the native program alone on the last processor, the
# X server off it. Chromium is left free to use any: the page's computing runs
# on its renderer's main thread, its frames on other threads and processes.
cpu=$(($(nproc) - 1))
program="taskset -c $cpu $build/src/hosts/window/quorvin"

# playwright-core as the lock file pins it; it never downloads a browser.
(cd "$here/../tests/web" && npm ci --no-audit --no-fund --loglevel=error >&2)
page() { timeout 300 node "$here/web_bench.mjs" "$@"; }

work=$(mktemp -d)
# shellcheck source=bench/window_lib.sh
source "$here/window_lib.sh"
trap 'stop_all; rm -rf "$work"' EXIT

mkdir "$work/worlds"
"$build/bench/run_loop_bench" --write-worlds "$work/worlds" > /dev/null
start_desktop
[ "$cpu" -gt 0 ] && taskset -a -p -c "0-$((cpu - 1))" "$xvfb_pid" > /dev/null

# us_per_generation "<cycles> <seconds>"
us_per_generation() {
  local cycles time
  read -r cycles time <<< "$1"
  echo "$time * 1000000 / $cycles" | bc -l
}

for world in soup ash; do
  : > "$work/runs"
  for _ in $(seq "$runs"); do
    run_world "$work/worlds/$world.wld"
    window_result="$cycles $(echo "$t1 - $t0" | bc -l)"
    page_result=$(page run "$site" "$work/worlds/$world.wld" "$seconds")
    native=$(us_per_generation "$window_result")
    browser=$(us_per_generation "$page_result")
    ratio=$(echo "$native / $browser" | bc -l)
    echo "$ratio $native $browser" >> "$work/runs"
    printf '%s: window %.3f us/gen (%.0f gens/s), page %.3f us/gen (%.0f gens/s), page/window rate %.2f\n' \
      "$world" "$native" "$(echo "1000000 / $native" | bc -l)" "$browser" \
      "$(echo "1000000 / $browser" | bc -l)" "$ratio" >&2
  done
  read -r ratio native browser <<< "$(sort -g "$work/runs" | sed -n "$(((runs + 1) / 2))p")"
  label="young soup from gen 0"
  [ "$world" = ash ] && label="its ash from gen 10000"
  printf '| run loop, Status, delay 0, browser (headless Chromium, WebAssembly SIMD) against real window (Xvfb): %s, median of %d pairs of runs of %s s (window us/gen; page us/gen) | %.3f | %.3f | %.2fx |\n' \
    "$label" "$runs" "$seconds" "$native" "$browser" "$ratio"
done

page idle "$site" 10
