# Shared by the measurements in a real window (window_bench.sh, idle_cpu.sh):
# an Xvfb server of its own, the program started in it, keys typed at it.
# Source it after setting $work to an empty scratch directory.

xvfb_pid=
program_pid=
window=

# Starts Xvfb on a display number nobody uses and exports DISPLAY.
start_xvfb() {
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" > /dev/null; then
      echo "$tool is missing; install it with: apt-get install xvfb xdotool" >&2
      exit 1
    fi
  done
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" \
    > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -1 "$work/display")"
  for _ in $(seq 100); do
    xdotool getdisplaygeometry > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
}

stop_all() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2> /dev/null
    wait "$program_pid" 2> /dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
  fi
}

# start_program <program> <arguments...>: starts it in $work, waits for its
# window and gives it the keyboard focus. Extra environment comes from
# $program_env (words of NAME=value).
start_program() {
  # shellcheck disable=SC2086  # program_env is a list of assignments
  (cd "$work" && exec env SDL_VIDEODRIVER=x11 ${program_env:-} "$@") \
    > "$work/program.out" 2> "$work/program.err" &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --pid "$program_pid" --name '^Quorvin$' | head -1) || true
  if [ -z "$window" ]; then
    echo "the program's window did not appear" >&2
    cat "$work/program.err" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$window"
  sleep 0.3  # the program takes the focus in with its next look at the events
}

# Waits (up to 10 s) for the program to end; sets $program_rc.
wait_program() {
  program_rc=
  for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2> /dev/null; then
      program_rc=0
      wait "$program_pid" || program_rc=$?
      program_pid=
      return 0
    fi
    sleep 0.1
  done
  echo "the program did not end" >&2
  kill "$program_pid"
  program_rc=0
  wait "$program_pid" || program_rc=$?
  program_pid=
  return 1
}

# Processor time of the program so far, in clock ticks (user + system, all threads).
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$program_pid/stat"
}

now() { date +%s.%N; }
