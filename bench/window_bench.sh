#!/usr/bin/env bash
# The program in a real window under Xvfb, as rows of bench/run.sh's table:
#  - the run loop in the Status style with no delay, on the soup and on its
#    ash, for a fixed time: cycles are counted from the generation that the
#    exit prompt writes back to the world file, and one cycle is set against
#    the bare step over the same generations from the same file, measured
#    right after by run_loop_bench --bare;
#  - how often frames are presented, from a log written by present_log
#    (loaded with LD_PRELOAD), in those runs and in the Block style on the
#    soup with 1-pixel and 2-pixel cells: the shortest gap between two frames
#    against the display refresh.
#
#   bench/window_bench.sh <build-dir> [seconds] [runs]
#
# Each run lasts 3 seconds by default; the run loop is measured in 9 runs by
# default (an odd number), as the window's numbers vary by several per cent
# from run to run: a shared machine has slow spells of a few seconds, which
# more and shorter runs keep out of the median.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: window_bench.sh <build-dir> [seconds] [runs]}" && pwd)
seconds=${2:-3}
runs=${3:-9}
# The program and the bare step run on the same processor, the last one, and
# the bare step both before and after the program (the mean is taken), so that
# neither gains from a quieter processor or moment.
cpu=$(($(nproc) - 1))
program="taskset -c $cpu $build/src/hosts/window/quorvin"
bench="taskset -c $cpu $build/bench/run_loop_bench"
# Xvfb tells no refresh rate; the window then presents at most 60 frames a second.
refresh_ms=16.667

work=$(mktemp -d)
# shellcheck source=bench/window_lib.sh
source "$here/window_lib.sh"
trap 'stop_all; rm -rf "$work"' EXIT

mkdir "$work/worlds"
$bench --write-worlds "$work/worlds" > /dev/null
start_desktop
# The X server keeps off the measured processor: sharing it, it would take
# turns with the program and cool its caches 60 times a second.
[ "$cpu" -gt 0 ] && taskset -a -p -c "0-$((cpu - 1))" "$xvfb_pid" > /dev/null
program_env="LD_PRELOAD=$build/bench/libpresent_log.so QUORVIN_PRESENT_LOG=$work/presents"

# Frames presented while the loop ran (a tenth of a second off either end,
# where the help page and the exit prompt present on their keys):
# "<frames per second> <shortest gap in ms> <mean time of one present in us>".
present_stats() {
  awk -v a="$t0" -v b="$t1" '
    $1 >= a + 0.1 && $1 <= b - 0.1 {
      n++; took += $2
      if (n > 1 && (min == "" || $1 - last < min)) min = $1 - last
      if (n == 1) first = $1
      last = $1
    }
    END { printf "%.1f %.2f %.0f\n", (n - 1) / (last - first), min * 1000, took / n }
  ' "$work/presents"
}

present_row() {
  local label=$1 stats rate gap took
  stats=$(present_stats)
  read -r rate gap took <<< "$stats"
  printf '| %s (display refresh ms; shortest gap between frames ms, %s frames/s, %s us a present) | %s | %s | %.2fx |\n' \
    "$label" "$rate" "$took" "$refresh_ms" "$gap" "$(echo "$gap / $refresh_ms" | bc -l)"
}

for world in soup ash; do
  # The bare step runs before the first window run and after each, over as many
  # generations as the window reached (before the first: as many as it is
  # expected to reach); each run is set against the mean of the bare steps
  # around it, and the run with the median ratio goes into the table.
  expected=$(echo "$seconds * 1000000 / $($bench --bare "$work/worlds/$world.wld" 10000)" | bc)
  bare_before=$($bench --bare "$work/worlds/$world.wld" "$expected")
  : > "$work/runs"
  for _ in $(seq "$runs"); do
    run_world "$work/worlds/$world.wld"
    window_cycle=$(echo "($t1 - $t0) * 1000000 / $cycles" | bc -l)
    bare_after=$($bench --bare "$work/worlds/$world.wld" "$cycles")
    bare=$(echo "($bare_before + $bare_after) / 2" | bc -l)
    echo "$(echo "$bare / $window_cycle" | bc -l) $bare $window_cycle $cycles" >> "$work/runs"
    printf '%s in the window: %d cycles, bare step %.3f us/gen, one cycle %.3f us, %.2fx\n' \
      "$world" "$cycles" "$bare" "$window_cycle" "$(echo "$bare / $window_cycle" | bc -l)" >&2
    bare_before=$bare_after
  done
  read -r ratio bare window_cycle cycles <<< "$(sort -g "$work/runs" | sed -n "$(((runs + 1) / 2))p")"
  label="young soup from gen 0"
  [ "$world" = ash ] && label="its ash from gen 10000"
  printf '| run loop, Status, delay 0, real window (Xvfb): %s, median of %d runs of %s s, %d cycles (bare step us/gen over the same generations; one cycle us) | %.3f | %.3f | %.2fx |\n' \
    "$label" "$runs" "$seconds" "$cycles" "$bare" "$window_cycle" "$ratio"
  present_row "frames, real window (Xvfb), Status, delay 0, $label"
done

for world in block_1px block_2px; do
  cells=${world#block_}
  run_world "$work/worlds/$world.wld"
  present_row "frames, real window (Xvfb), Block, delay 0, soup with ${cells%px}-pixel cells"
  sed '4s/^0/1/' "$work/worlds/$world.wld" > "$work/worlds/${world}_delay1.wld"
  run_world "$work/worlds/${world}_delay1.wld"
  present_row "frames, real window (Xvfb), Block, delay 1 ms, soup with ${cells%px}-pixel cells"
done
