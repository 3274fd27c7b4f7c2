# shellcheck shell=bash
# Shared by the measurements in a real window (window_bench.sh, idle_cpu.sh):
# the program started in an Xvfb server of its own (scripts/xvfb_lib.sh), keys
# typed at it, its processor time. Source it after setting $work to an empty
# scratch directory.

# shellcheck source=scripts/xvfb_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb_lib.sh"

program_pid=
program_rc=

# Starts Xvfb with a 1280 x 1024 screen, where the window opens at scale 2.
start_desktop() {
  require_tools Xvfb xdotool && start_xvfb 1280x1024 || exit 1
}

stop_all() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2> /dev/null
    wait "$program_pid" 2> /dev/null
  fi
  stop_xvfb
}

# start_program <program> <arguments...>: starts it in $work, waits for its
# window and gives it the keyboard focus. Extra environment comes from
# $program_env (words of NAME=value).
start_program() {
  # shellcheck disable=SC2086  # program_env is a list of assignments
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 ${program_env:-} "$@") \
    > "$work/program.out" 2> "$work/program.err" &
  program_pid=$!
  if ! find_window "$program_pid"; then
    echo "the program's window did not appear" >&2
    cat "$work/program.err" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$window"
  sleep 0.3  # the program takes the focus in with its next look at the events
}

# Waits (up to 10 s) for the program to end; sets $program_rc.
wait_program() {
  local ended=0
  wait_gone "$program_pid" || ended=1
  program_rc=$exit_code
  program_pid=
  [ "$ended" -eq 0 ] || echo "the program did not end" >&2
  return "$ended"
}

# Processor time of the program so far, in clock ticks (user + system, all threads).
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$program_pid/stat"
}

now() { date +%s.%N; }

# The generation a world file holds (its third line's number).
generation_in() { sed -n 3p "$1" | awk '{ print $1 }'; }

# run_world <world file>: runs $program (the command and its processor) on a
# copy of the world from the key that ends the help page to Esc after
# $seconds, then answers the exit prompt with Enter (Y: the world is written
# back). Sets t0, t1 and cycles (the generations the saved world gained). The
# present log, for a run that keeps one, starts empty.
run_world() {
  cp "$1" "$work/run.wld"
  : > "$work/presents"
  # shellcheck disable=SC2086  # $program is the command and its processor
  start_program $program run.wld
  xdotool key Return
  t0=$(now)
  sleep "$seconds"
  xdotool key Escape
  t1=$(now)
  sleep 0.5
  xdotool key Return
  wait_program
  if [ "$program_rc" != 0 ]; then
    echo "the program ended with exit code $program_rc" >&2
    cat "$work/program.err" >&2
    exit 1
  fi
  cycles=$(($(generation_in "$work/run.wld") - $(generation_in "$1")))
}
