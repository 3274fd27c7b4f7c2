# shellcheck shell=bash
# Shared by the window tests (tests/e2e) and the measurements in a real window
# (bench/): an Xvfb server of their own, a program's window found in it, and
# waiting for a program to end. Source it after setting $work to a scratch
# directory.

xvfb_pid=
window=
exit_code=

# require_tools <tool>...: fails, naming the packages, when a tool is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null; then
      echo "$tool is missing; install it with: apt-get install xvfb xdotool imagemagick" >&2
      return 1
    fi
  done
}

# start_xvfb <width>x<height>: starts Xvfb with a 24-bit screen of that size on
# a display number nobody uses and exports DISPLAY. Xvfb starting beside many
# others now and then takes a number another one is taking too and never
# answers, so a server that does not answer within 10 s is replaced, twice at
# most.
start_xvfb() {
  local attempt
  for attempt in 1 2 3; do
    : > "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3> "$work/display" \
      > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
      [ -s "$work/display" ] && break
      sleep 0.1
    done
    if [ -s "$work/display" ]; then
      DISPLAY=":$(head -1 "$work/display")"
      export DISPLAY
      for _ in $(seq 100); do
        xdotool getdisplaygeometry > /dev/null 2>&1 && return 0
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.1
      done
    fi
    echo "Xvfb did not start (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    stop_xvfb
  done
  return 1
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
  fi
  xvfb_pid=
}

# find_window <pid>: waits (up to 10 s) for the process's window named
# "Quorvin" and sets $window to it.
find_window() {
  window=$(timeout 10 xdotool search --sync --pid "$1" --name '^Quorvin$' | head -1)
  [ -n "$window" ]
}

# wait_gone <pid> [seconds]: waits (default 10 s) for the process to end and
# sets $exit_code. A process still running then is killed and 1 returned.
wait_gone() {
  local pid=$1 deadline=$((SECONDS + ${2:-10}))
  while kill -0 "$pid" 2> /dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill "$pid" 2> /dev/null
      wait "$pid" 2> /dev/null
      exit_code=$?
      return 1
    fi
    sleep 0.02
  done
  wait "$pid"
  exit_code=$?
  return 0
}
