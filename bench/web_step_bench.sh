#!/usr/bin/env bash
# The generation step alone on WebAssembly SIMD (the browser build's
# step_alone_bench, run by Node.js) against the same step natively, with the
# AVX2 kernels the window runs and with the 128-bit SSSE3 ones: the page's run
# loop cannot outrun its step, so these rows are the bound of the page's rate
# against the window's. Rounds alternate the three, pinned to one processor;
# each row shows the median round. Prints markdown rows (bench/run.sh).
#
#   bench/web_step_bench.sh WEB_BUILD NATIVE_BUILD [ROUNDS]
set -euo pipefail

web=$1
build=$2
rounds=${3:-5}
cpu=$(($(nproc) - 1))

# scripts/web.sh build makes the browser build's one beside the site.
cmake --build "$build" --target step_alone_bench >&2
if [ ! -f "$web/bench/step_alone_bench.js" ]; then
  echo "no $web/bench/step_alone_bench.js (scripts/web.sh build): no rows for the step on WebAssembly" >&2
  exit 0
fi

run() { taskset -c "$cpu" "$@"; }
results=$(mktemp)
trap 'rm -f "$results"' EXIT
best_name="the best kernels here"
grep -qw avx2 /proc/cpuinfo 2>/dev/null && best_name="AVX2 kernels"
# Processors without SSSE3 (or not x86) have only the first and last.
kernel_sets=(best)
grep -qw ssse3 /proc/cpuinfo 2>/dev/null && kernel_sets+=(ssse3)
for _ in $(seq "$rounds"); do
  for kernels in "${kernel_sets[@]}"; do
    run "$build/bench/step_alone_bench" "$kernels" | sed "s/^/$kernels /" >> "$results"
  done
  run node "$web/bench/step_alone_bench.js" | sed 's/^/wasm /' >> "$results"
done

median() {  # kernels world
  awk -v k="$1" -v w="$2" '$1 == k && $2 == w { print $3 }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}

for world in young_soup ash; do
  case $world in
    young_soup) label="young soup 255 x 256, gens 0-1000" ;;
    ash) label="its ash, gens 10000-11000" ;;
  esac
  wasm=$(median wasm "$world")
  for kernels in best ssse3; do
    native=$(median "$kernels" "$world")
    [ -n "$native" ] || continue
    case $kernels in
      best) name="$best_name, as the window runs it" ;;
      ssse3) name="SSSE3 kernels" ;;
    esac
    awk -v l="$label" -v n="$name" -v a="$native" -v b="$wasm" -v r="$rounds" 'BEGIN {
      printf "| step alone, WebAssembly SIMD (Node.js) against native, %s: %s, median of %d rounds (native us/gen; WebAssembly us/gen) | %.3f | %.3f | %.2fx |\n",
             n, l, r, a, b, a / b }'
  done
done
