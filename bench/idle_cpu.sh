#!/usr/bin/env bash
# Processor time of the program while a page only waits for a key, in a real
# window under Xvfb: the help page, the world-name prompt, the two size
# failure messages and the cell editor (its cursor blinking), each measured over 10 seconds from the process's user and
# system time (/proc/PID/stat, all threads), printed as rows of bench/run.sh's
# table against a limit of 2 % of one core.
#
#   bench/idle_cpu.sh <build-dir> [seconds]     (default 10 seconds a page)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: idle_cpu.sh <build-dir> [seconds]}" && pwd)
seconds=${2:-10}
program=$build/src/hosts/window/quorvin
limit=2.0
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d)
# shellcheck source=bench/window_lib.sh
source "$here/window_lib.sh"
trap 'stop_all; rm -rf "$work"' EXIT

# A world too big for memory (90,000 cells) and one too wide for the screen.
world_header() {
  printf '%s\t: World size X\r\n%s\t: World size Y\r\n0\t: Generation\r\n0\t: Step delay\r\n' "$1" "$2"
  printf 'Block\t: Drawing mode\r\nThe world itself:\r\n'
}
world_header 300 300 > "$work/too_big.wld"
world_header 640 100 > "$work/too_wide.wld"
# An 80 x 60 world for the editor, with no map: every cell dead.
world_header 80 60 > "$work/edit.wld"

start_desktop

# measure <label>: the program's share of one core over $seconds, as a row.
measure() {
  sleep 1  # the page is drawn and shown
  local t0 c0 t1 c1 percent
  t0=$(now)
  c0=$(cpu_ticks)
  sleep "$seconds"
  t1=$(now)
  c1=$(cpu_ticks)
  percent=$(echo "($c1 - $c0) * 100 / $ticks_per_second / ($t1 - $t0)" | bc -l)
  printf '| idle CPU, real window (Xvfb): %s, %s s (limit %% of one core; measured %%) | %s | %.2f |' \
    "$1" "$seconds" "$limit" "$percent"
  if [ "$(echo "$percent > 0" | bc)" = 1 ]; then
    printf ' %.1fx |\n' "$(echo "$limit / $percent" | bc -l)"
  else
    printf ' - |\n'
  fi
}

# expect_exit <code>: the program ends with that code.
expect_exit() {
  wait_program
  if [ "$program_rc" != "$1" ]; then
    echo "the program ended with exit code $program_rc, expected $1" >&2
    cat "$work/program.err" >&2
    exit 1
  fi
}

start_program "$program"
measure "help page"
xdotool key Return
measure "world-name prompt"
xdotool key Escape
expect_exit 0

start_program "$program" too_big.wld
xdotool key Return
measure "\"Too big a world defined; out of memory.\" message"
xdotool key Return
expect_exit 1

start_program "$program" too_wide.wld
xdotool key Return
measure "\"World size too big to display!\" message"
xdotool key Return
expect_exit 2

start_program "$program" edit.wld
xdotool key Return
sleep 0.5
xdotool key e
measure "cell editor, cursor blinking"
xdotool key Escape
sleep 0.5
xdotool key Escape
sleep 0.5
xdotool type n
xdotool key Return
expect_exit 0
