#!/usr/bin/env bash
# The SDL2 window and its keyboard table, end to end: keys_probe runs in a real
# window under Xvfb, xdotool types at it, and the key bytes it prints, its exit
# codes and the pixels of a screenshot are checked.
#
#   keys_e2e_test.sh <keys_probe> <close_window>
set -u

probe=${1:?usage: keys_e2e_test.sh <keys_probe> <close_window>}
closer=${2:?usage: keys_e2e_test.sh <keys_probe> <close_window>}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok:   $*"; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/xvfb_lib.sh
source "$here/../../scripts/xvfb_lib.sh"
require_tools Xvfb xdotool import convert || { echo "FAIL: a tool is missing"; exit 1; }

work=$(mktemp -d)
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2> /dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# The probe runs here, so its screenshots land in $work.
probe=$(realpath "$probe")
closer=$(realpath "$closer")
cd "$work" || exit 1

start_xvfb 1280x1024 || { echo "FAIL: Xvfb did not start"; exit 1; }
echo "Xvfb on $DISPLAY (1280 x 1024)"

# Waits (up to 10 s) for the probe to end; sets $rc.
wait_probe() {
  wait_gone "$probe_pid" || fail "the probe did not end"
  rc=$exit_code
  probe_pid=
}

# Waits until the probe printed at least `count` lines.
wait_lines() {
  for _ in $(seq 50); do
    [ "$(wc -l < "$work/out")" -ge "$1" ] && return 0
    sleep 0.1
  done
}

# The key bytes printed so far, on one line.
printed() { tr '\n' ' ' < "$work/out" | sed 's/ $//'; }

# expect_keys <what> <expected bytes> <xdotool arguments...>
# Types, then checks the bytes printed since the last check.
expect_keys() {
  local what=$1 expected=$2
  shift 2
  : > "$work/out"
  "$@"
  local count
  count=$(wc -w <<< "$expected")
  wait_lines "$count"
  sleep 0.1  # anything typed twice would show up now
  local got
  got=$(printed)
  if [ "$got" == "$expected" ]; then
    pass "$what: $got"
  else
    fail "$what: expected '$expected', got '$got'"
  fi
}

# Starts the probe, waits for its window and gives it the keyboard focus. The
# probe's output goes to $work/out in append mode, so a check can empty the file.
start_probe() {
  : > "$work/out"
  SDL_VIDEODRIVER=x11 "$probe" "$@" >> "$work/out" 2> "$work/err" &
  probe_pid=$!
  if ! find_window "$probe_pid"; then
    fail "the probe's window did not appear"
    cat "$work/err"
    return 1
  fi
  xdotool windowfocus --sync "$window"
  sleep 0.2  # the probe takes the focus in with its next look at the events
}

# --- The window and its picture ---

echo "== window, picture and key table (ReadKey)"
start_probe || exit 1
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ]; then
  pass "window opens at scale 2 on a 1280 x 1024 desktop: ${WIDTH} x ${HEIGHT}"
else
  fail "window size ${WIDTH} x ${HEIGHT}, expected 1280 x 960"
fi
scale=$((WIDTH / 640))

import -window root "$work/shot.png"
palette=("0,0,0" "0,0,170" "0,170,0" "0,170,170" "170,0,0" "170,0,170" "170,85,0" "170,170,170"
  "85,85,85" "85,85,255" "85,255,85" "85,255,255" "255,85,85" "255,85,255" "255,255,85"
  "255,255,255")
# pixel <x> <y>: "r,g,b" of the screenshot at the middle of screen pixel (x, y).
pixel() {
  local px=$((X + $1 * scale + scale / 2)) py=$((Y + $2 * scale + scale / 2))
  convert "$work/shot.png" -format \
    "%[fx:int(255*p{$px,$py}.r+0.5)],%[fx:int(255*p{$px,$py}.g+0.5)],%[fx:int(255*p{$px,$py}.b+0.5)]" info:
}
picture_ok=1
for colour in $(seq 0 15); do
  for x in $((colour * 40)) $((colour * 40 + 39)); do
    got=$(pixel "$x" 100)
    if [ "$got" != "${palette[$colour]}" ]; then
      fail "bar $colour at ($x, 100): expected ${palette[$colour]}, got $got"
      picture_ok=0
    fi
  done
done
[ "$(pixel 320 239)" == "255,255,85" ] || { fail "yellow line at (320, 239): $(pixel 320 239)"; picture_ok=0; }
[ "$(pixel 320 238)" == "0,0,0" ] || { fail "black above the line: $(pixel 320 238)"; picture_ok=0; }
[ "$(pixel 639 479)" == "0,0,0" ] || { fail "black bottom right: $(pixel 639 479)"; picture_ok=0; }
[ $picture_ok -eq 1 ] && pass "screenshot: the 16 bars in the exact palette colours, line and background"

expect_keys "letters, shifted letters, digits, punctuation" "97 90 53 32 47 126" \
  xdotool type --delay 30 'aZ5 /~'
expect_keys "Enter, Backspace, Tab, Esc" "13 8 9 27" xdotool key Return BackSpace Tab Escape
expect_keys "cursor keys" "0 72 0 80 0 75 0 77 0 71 0 79 0 73 0 81 0 82 0 83" \
  xdotool key Up Down Left Right Home End Prior Next Insert Delete
expect_keys "function keys" "0 59 0 68 0 134 0 84 0 94 0 104 0 93 0 113" \
  xdotool key F1 F10 F12 shift+F1 ctrl+F1 alt+F1 shift+F10 alt+F10
expect_keys "Alt letters and digits, no letter typed" "0 45 0 32 0 16 0 120 0 129" \
  xdotool key alt+x alt+d alt+q alt+1 alt+0
expect_keys "Alt arrows" "0 152 0 160 0 155 0 157" xdotool key alt+Up alt+Down alt+Left alt+Right
expect_keys "Ctrl letters" "1 26 19" xdotool key ctrl+a ctrl+z ctrl+s
expect_keys "Ctrl arrows, Home, End" "0 115 0 116 0 141 0 145 0 119 0 117" \
  xdotool key ctrl+Left ctrl+Right ctrl+Up ctrl+Down ctrl+Home ctrl+End
expect_keys "Shift+Tab, Shift+arrow" "0 15 0 72" xdotool key shift+Tab shift+Up
expect_keys "Ctrl+Space and Alt+Space give the blank, Ctrl+Esc gives Esc" "32 32 27" \
  xdotool key ctrl+space alt+space ctrl+Escape
expect_keys "modifier keys, Print Screen, F11 and Alt+Enter give nothing" "120" \
  xdotool key Shift_L Control_L Alt_L Print F11 F11 alt+Return alt+Return x

# Print Screen wrote the screen, exact pixels in the 16 colours, into the
# current directory, and nothing on the console.
shots=("$work"/quorvin-*.png)
if [ "${#shots[@]}" -ne 1 ] || [ ! -f "${shots[0]}" ]; then
  fail "Print Screen: expected one quorvin-*.png in the probe's directory, found: ${shots[*]}"
else
  shot=${shots[0]}
  name=$(basename "$shot")
  shot_ok=1
  [[ $name =~ ^quorvin-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.png$ ]] ||
    { fail "Print Screen: file name $name"; shot_ok=0; }
  # The header: 640 x 480, 4 bits a pixel, colour type 3 (palette).
  header=$(od -An -tx1 -j16 -N10 "$shot" | tr -d ' \n')
  [ "$header" == "00000280000001e00403" ] ||
    { fail "Print Screen: PNG header $header, expected 640 x 480 at 4-bit palette"; shot_ok=0; }
  # file_pixel <x> <y>: "r,g,b" of the screenshot file at (x, y).
  file_pixel() {
    convert "$shot" -format \
      "%[fx:int(255*p{$1,$2}.r+0.5)],%[fx:int(255*p{$1,$2}.g+0.5)],%[fx:int(255*p{$1,$2}.b+0.5)]" info:
  }
  for colour in $(seq 0 15); do
    for x in $((colour * 40)) $((colour * 40 + 39)); do
      got=$(file_pixel "$x" 100)
      [ "$got" == "${palette[$colour]}" ] ||
        { fail "Print Screen: bar $colour at ($x, 100): expected ${palette[$colour]}, got $got"; shot_ok=0; }
    done
  done
  [ "$(file_pixel 320 239)" == "255,255,85" ] || { fail "Print Screen: yellow line"; shot_ok=0; }
  [ "$(file_pixel 320 238)" == "0,0,0" ] || { fail "Print Screen: black above the line"; shot_ok=0; }
  [ -s "$work/err" ] && { fail "Print Screen: the console got: $(cat "$work/err")"; shot_ok=0; }
  [ $shot_ok -eq 1 ] && pass "Print Screen wrote $name: 640 x 480, 4-bit palette, the exact colours"
fi
expect_keys "keypad, NumLock off" "0 71 0 72 0 81 0 82 0 83 13 43 45" \
  xdotool key KP_Home KP_Up KP_Next KP_Insert KP_Delete KP_Enter KP_Add KP_Subtract
# xdotool would press NumLock around each KP_7 itself; the NumLock-off key
# names send the same keys and leave the lock as it is.
expect_keys "keypad, NumLock on (and Shift reverting it)" "55 56 51 48 46 0 71" \
  xdotool key Num_Lock KP_Home KP_Up KP_Next KP_Insert KP_Delete shift+KP_Home Num_Lock
expect_keys "Esc Esc ends the probe" "27 27" xdotool key Escape Escape
wait_probe
if [ "$rc" == 0 ]; then
  pass "exit code 0 after Esc Esc"
else
  fail "exit code $rc after Esc Esc"
  sed 's/^/  probe: /' "$work/err"
fi

# --- Ctrl-Break ---

# check_break <what> <expected output>: the probe ended by Ctrl-Break.
check_break() {
  local what=$1 expected=$2
  wait_probe
  local got
  got=$(printed)
  if [ "$rc" == 255 ] && [ "$got" == "$expected" ]; then
    pass "$what: exit code 255, output '$got'"
  else
    fail "$what: exit code $rc, output '$got' (expected 255 and '$expected')"
    sed 's/^/  probe: /' "$work/err"
  fi
}

echo "== Ctrl-Break"
start_probe || exit 1
xdotool type 'q'
xdotool key ctrl+c
check_break "Ctrl+C after q" "113 ^C"

start_probe || exit 1
xdotool key ctrl+Pause
check_break "Ctrl+Pause" "^C"

start_probe --poll || exit 1
expect_keys "keys read through KeyPressed" "119 0 72" xdotool key w Up
"$closer" "$window"
check_break "closing the window while polling" "119 0 72 ^C"

start_probe --delay || exit 1
"$closer" "$window"
check_break "closing the window in the middle of a one-minute Delay" "^C"

start_probe --delay || exit 1
kill -TERM "$probe_pid"
check_break "SIGTERM in the middle of Delay" "^C"

start_probe --delay || exit 1
kill -HUP "$probe_pid"
check_break "SIGHUP in the middle of Delay" "^C"

# Keys typed during the minute's delay wait for it; a Ctrl+C typed after them
# does not: it ends the probe within the 10 s that check_break waits.
start_probe --delay || exit 1
xdotool type --delay 30 'ab-+'
xdotool key ctrl+c
check_break "Ctrl+C behind typed keys in the middle of a one-minute Delay" "^C"

# A held key (xdotool's presses without a pause mostly reach the window as the
# key's auto-repeat) fills the stream only to 16 bytes; keys pressed after it
# are still taken. The few presses that land on a new millisecond of the X
# clock count as keys pressed anew, so a few more than 16 may be kept.
echo "== a held key"
start_probe --hold || exit 1
xdotool key --delay 0 $(printf 'x %.0s' $(seq 200))
sleep 0.1
xdotool key Escape
sleep 0.1
xdotool key Escape
wait_lines 18
sleep 3
held=$(grep -c '^120$' "$work/out")
if [ "$held" -ge 1 ] && [ "$held" -le 50 ] && [ "$(tail -n 2 "$work/out" | tr '\n' ' ')" == "27 27 " ]; then
  pass "200 presses of a held key kept $held bytes, then Esc Esc"
else
  fail "a held key: $(printed)"
fi
wait_probe

start_probe || exit 1
kill -INT "$probe_pid"
check_break "SIGINT while waiting for a key" "^C"

# --- No display ---

echo "== no display"
out=$(env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "$probe" 2> /dev/null)
rc=$?
if [ "$rc" == 1 ] && [ "$out" == "BGI Error: Graphics not initialized (use InitGraph)" ]; then
  pass "no display and no SDL_VIDEODRIVER: '$out', exit code 1"
else
  fail "no display: exit code $rc, output '$out'"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
