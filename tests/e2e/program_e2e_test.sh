#!/usr/bin/env bash
# The whole program in a real window: quorvin runs under Xvfb, xdotool types at
# it, and the exit codes, the world files it writes and the pixels of
# screenshots are checked. The text on the screen is read back from the
# screenshots with the program's own font table, so every check of a text is
# exact, blanks included.
#
#   program_e2e_test.sh <quorvin> <close_window> <font_table> <hold_fsync>
#
# hold_fsync is the preload that holds the program in the middle of a save.
#
# QUORVIN_E2E_SHOTS=<dir> keeps screenshots for review in that directory
# (the help page, the status line, the styles, the dialog, the editor, the
# glider gun running).
set -u

usage="usage: program_e2e_test.sh <quorvin> <close_window> <font_table> <hold_fsync>"
quorvin=${1:?$usage}
closer=${2:?$usage}
font_table=${3:?$usage}
hold_fsync=${4:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
worlds="$here/../../worlds"
shots=${QUORVIN_E2E_SHOTS:-}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok:   $*"; }

# shellcheck source=scripts/xvfb_lib.sh
source "$here/../../scripts/xvfb_lib.sh"
require_tools Xvfb xdotool import convert || { echo "FAIL: a tool is missing"; exit 1; }
for file in "$quorvin" "$closer" "$font_table"; do
  [ -x "$file" ] || { echo "FAIL: $file is not an executable"; exit 1; }
done
[ -f "$hold_fsync" ] || { echo "FAIL: $hold_fsync is not there"; exit 1; }
# The program runs in a directory of its own for each run.
quorvin=$(readlink -f "$quorvin")
closer=$(readlink -f "$closer")
hold_fsync=$(readlink -f "$hold_fsync")
if [ -n "$shots" ]; then
  mkdir -p "$shots" || { echo "FAIL: cannot make $shots"; exit 1; }
  shots=$(cd "$shots" && pwd)
fi

work=$(mktemp -d)
font="$work/font.txt"
"$font_table" > "$font" || { echo "FAIL: $font_table did not print the font"; exit 1; }
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# A 1024 x 768 desktop holds the window at scale 1, so a screenshot of it is
# the program's 640 x 480 screen pixel for pixel.
start_xvfb 1024x768 || { echo "FAIL: Xvfb did not start"; exit 1; }
echo "Xvfb on $DISPLAY (1024 x 768)"

# --- Screenshots and reading them ---

# The window's place on the desktop and its scale, set by start_program.
win_x=0
win_y=0
win_w=640
win_h=480
screen="$work/screen.png"

# Takes a screenshot of the desktop and cuts the window's picture out of it,
# brought to the program's 640 x 480 pixels, into $screen.
grab() {
  import -window root "$work/root.png" 2> /dev/null &&
    convert "$work/root.png" -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage \
      -sample '640x480!' "$screen"
}

# keep <name>: keeps the latest screenshot for review as <name>.png.
keep() {
  [ -n "$shots" ] && cp "$screen" "$shots/$1.png"
  return 0
}

# read_text <y> [rows]: the text of `rows` text rows (default 1) of the screen
# whose top is at pixel row y, one line per row, trailing blanks dropped. Each
# 8 x 8 character cell is matched against the glyphs of the program's font
# (as font_table prints it); a cell that matches none reads as "?".
read_text() {
  local y=$1 rows=${2:-1}
  convert "$screen" -crop "640x$((rows * 8))+0+$y" +repage -depth 8 txt:- |
    awk -v rows="$rows" '
      FNR == NR { glyph[$2] = sprintf("%c", $1); next }
      /^#/ { next }
      {
        split($1, at, /[,:]/)
        x = at[1] + 0; y = at[2] + 0
        key = int(y / 8) SUBSEP int(x / 8) SUBSEP (y % 8)
        cell[key] = cell[key] ($3 == "#000000" ? "." : "#")
      }
      END {
        for (row = 0; row < rows; ++row) {
          line = ""
          for (column = 0; column < 80; ++column) {
            bits = ""
            for (r = 0; r < 8; ++r) bits = bits cell[row, column, r]
            line = line ((bits in glyph) ? glyph[bits] : "?")
          }
          sub(/ +$/, "", line)
          print line
        }
      }' "$font" -
}

# colours <x> <y> <width> <height>: the distinct colours of a part of the
# screen, as hex triples in ascending order.
colours() {
  convert "$screen" -crop "${3}x${4}+${1}+${2}" +repage -unique-colors -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# pixels <x,y>...: the colours of single screen pixels, as hex triples.
pixels() {
  local format=""
  for point in "$@"; do format="$format #%[hex:p{$point}]"; done
  convert "$screen" -format "${format# }" info:
}

# The palette colours the checks name.
black='#000000'
blue='#0000AA'
light_green='#55FF55'
light_cyan='#55FFFF'
yellow='#FFFF55'

# Each row of text at pixel row 471 (the status line) or at 8 x n.
status_y=471

# wait_for <seconds> <command...>: takes screenshots until the command
# succeeds on one; fails after the given time.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  while :; do
    grab && "$@" && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# text_is <y> <text>: the text row at y reads exactly <text>.
text_is() { [ "$(read_text "$1")" == "$2" ]; }
# text_like <y> <regex>: the text row at y matches the extended regex.
text_like() { [[ "$(read_text "$1")" =~ $2 ]]; }

# expect_text <what> <y> <text>: waits (up to 10 s) for the row to read <text>.
expect_text() {
  local what=$1 y=$2 text=$3
  if wait_for 10 text_is "$y" "$text"; then
    pass "$what: '$text'"
    return 0
  fi
  fail "$what: expected '$text' at y = $y, read '$(read_text "$y")'"
  return 1
}

# The status line's text as the program draws it, with the generation slot
# (columns 12..23) left out: a regex for text_like.
status_regex() {
  local delay=$1 name=$2
  local figure
  figure=$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))
  name=${name//./\\.}
  echo "^Generation: ([0-9]+) +Step delay: ${figure//./\\.} sec       File: '${name}'\$"
}

# The generation number the status line shows, with "Step delay:" in column
# 24; fails when the line shows none.
shown_generation() {
  local line
  line=$(read_text "$status_y")
  [[ "$line" =~ ^Generation:\ ([0-9]+)\ +Step\ delay: ]] && [ "${line:24:11}" == "Step delay:" ] &&
    echo "${BASH_REMATCH[1]}"
}
# generation_at_least <n>: the status line shows a generation of n or more.
generation_at_least() {
  local generation
  generation=$(shown_generation) && [ "$generation" -ge "$1" ]
}

# --- Running the program ---

rc=
# Variables the program gets besides SDL_VIDEODRIVER, as NAME=value words.
program_env=()
# Where its standard output goes, in its directory or as an absolute path.
program_out=out
# start_program <directory> <arguments...>: starts quorvin in <directory>,
# waits for its window, gives it the keyboard focus and waits for the help
# page. Its output goes to $program_out and err in that directory.
start_program() {
  local dir=$1
  shift
  (cd "$dir" &&
    exec env SDL_VIDEODRIVER=x11 "${program_env[@]}" "$quorvin" "$@" > "$program_out" 2> err) &
  program_pid=$!
  if ! find_window "$program_pid"; then
    fail "the program's window did not appear"
    cat "$dir/err"
    return 1
  fi
  # shellcheck disable=SC2034 # SCREEN and WINDOW come with the others
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  xdotool windowfocus --sync "$window"
  wait_for 10 text_is 0 "$help_title" ||
    { fail "the help page did not appear"; return 1; }
  sleep 0.1  # the program takes the focus in with its next look at the events
}

# Waits (up to 10 s) for the program to end; sets $rc.
wait_exit() {
  wait_gone "$program_pid" || fail "the program did not end within 10 s"
  rc=$exit_code
  program_pid=
}

# cell_centre <x> <y> <cell size>: the screen pixel in the middle of cell (x, y).
cell_centre() { echo "$((($1 - 1) * $3 + $3 / 2)),$((($2 - 1) * $3 + $3 / 2))"; }

# world_file <file> <W> <H> <generation> <delay> <style> <rows...>: writes a
# world file as the program writes it, every line ending in CR LF.
world_file() {
  local file=$1 w=$2 h=$3 generation=$4 delay=$5 style=$6
  shift 6
  {
    printf '%s\t: World size X\r\n%s\t: World size Y\r\n' "$w" "$h"
    printf '%s\t: Generation\r\n%s\t: Step delay\r\n%s\t: Drawing mode\r\n' \
      "$generation" "$delay" "$style"
    printf 'The world itself:\r\n'
    local y
    for ((y = 0; y < h; ++y)); do
      local row=${1-}
      [ $# -gt 0 ] && shift
      printf "%-${w}s\r\n" "$row"
    done
  } > "$file"
}

# Shows where two files first differ.
show_difference() {
  cmp "$1" "$2" | sed 's/^/  /'
  echo "  expected:"
  od -c "$1" | head -20 | sed 's/^/    /'
  echo "  written:"
  od -c "$2" | head -20 | sed 's/^/    /'
}

help_title="Quorvin!  An implementation of Conways Game of Life, by the Quorvin Developers."

# ======================================================================
echo "== a world from the command line: run, styles, delay, editor, exit and write"
# A 20 x 15 world has cells of 31 pixels: a block (a still life) at
# (3..4, 3..4) and a horizontal blinker at (10..12, 8), at 4 ms a step.
run1="$work/run1"
mkdir "$run1"
world_file "$run1/small.wld" 20 15 0 4 Block "" "" "  **" "  **" "" "" "" "         ***"
size=31
start_program "$run1" small.wld extra-words are-ignored || exit 1

grab
keep help-page
help_ok=1
[ "$(read_text 0)" == "$help_title" ] || help_ok=0
[ "$(read_text 24)" == "During the 'game', these keys have the following functions:" ] || help_ok=0
[ "$(read_text 64)" == "+, -  : Change the delay per cycle (from 0 to 32768 milliseconds)" ] || help_ok=0
[ "$(read_text 328)" == "Press any key to go to game..." ] || help_ok=0
[ "$(colours 0 0 640 8)" == "$black $yellow" ] || help_ok=0
[ "$(colours 0 24 640 304)" == "$black $light_cyan" ] || help_ok=0
[ "$(colours 0 328 640 8)" == "$black $yellow" ] || help_ok=0
[ "$(colours 0 336 640 144)" == "$black" ] || help_ok=0
if [ $help_ok -eq 1 ]; then
  pass "help page: title and last row in yellow, the rows between in light cyan"
else
  fail "help page: rows 0, 3, 8, 41 read '$(read_text 0)' '$(read_text 24)' '$(read_text 64)'" \
    "'$(read_text 328)'; colours $(colours 0 0 640 8) / $(colours 0 24 640 304) /" \
    "$(colours 0 328 640 8)"
fi

xdotool key space
status=$(status_regex 4 small.wld)
if wait_for 10 text_like "$status_y" "$status"; then
  pass "the world runs: '$(read_text "$status_y")'"
else
  fail "status line: read '$(read_text "$status_y")'"
fi
[ "$(read_text "$status_y" | cut -c25-36)" == "Step delay: " ] ||
  fail "'Step delay: ' is not in columns 24..35: '$(read_text "$status_y")'"

# After 255 passes a cell that stayed alive is no longer drawn: it keeps the
# colour of display age 255, light green; the blinker's ends come alive in
# every pass and are blue.
if wait_for 15 generation_at_least 300; then
  keep block-style
  read -r block_a block_b block_c block_d centre left right up down <<< "$(pixels \
    "$(cell_centre 3 3 $size)" "$(cell_centre 4 3 $size)" "$(cell_centre 3 4 $size)" \
    "$(cell_centre 4 4 $size)" "$(cell_centre 11 8 $size)" "$(cell_centre 10 8 $size)" \
    "$(cell_centre 12 8 $size)" "$(cell_centre 11 7 $size)" "$(cell_centre 11 9 $size)")"
  cells_ok=1
  for c in "$block_a" "$block_b" "$block_c" "$block_d" "$centre"; do
    [ "$c" == "$light_green" ] || cells_ok=0
  done
  if ! { [ "$left $right $up $down" == "$blue $blue $black $black" ] ||
    [ "$left $right $up $down" == "$black $black $blue $blue" ]; }; then
    cells_ok=0
  fi
  if [ $cells_ok -eq 1 ]; then
    pass "cells after 300 generations: the block and the blinker's middle light green, its ends blue"
  else
    fail "cell colours: block $block_a $block_b $block_c $block_d, blinker middle $centre," \
      "ends left/right $left $right, up/down $up $down"
  fi
  got=$(colours 0 0 640 471)
  [ "$got" == "$black $blue $light_green" ] ||
    fail "world area colours: '$got', expected black, blue and light green"
  got=$(colours 0 471 640 9)
  [ "$got" == "$black $yellow" ] || fail "status line colours: '$got', expected yellow on black"
  [ "$got" == "$black $yellow" ] && pass "status line drawn in yellow (14) on black"
else
  fail "the generation did not reach 300: '$(read_text "$status_y")'"
fi

# cross_points <x> <y>: five points of cell (x, y): three on its diagonals,
# then two off them.
cross_points() {
  local x1=$((($1 - 1) * size)) y1=$((($2 - 1) * size))
  local x2=$((x1 + size - 1))
  echo "$((x1 + 5)),$((y1 + 5)) $((x2 - 5)),$((y1 + 5)) $((x1 + 15)),$((y1 + 15))" \
    "$((x1 + 15)),$((y1 + 5)) $((x1 + 5)),$((y1 + 15))"
}
# is_cross <colour regex> <five colours of cross_points>: the diagonal points
# lit in colours the regex matches (never black), the other two black.
is_cross() {
  local pattern=$1 lit_pixel
  for lit_pixel in "$2" "$3" "$4"; do
    [[ "$lit_pixel" =~ ^($pattern)$ && "$lit_pixel" != "$black" ]] || return 1
  done
  [ "$5 $6" == "$black $black" ]
}
# cross_at <x> <y> <colour regex>: cell (x, y) shows a cross.
cross_at() {
  local points
  read -ra points <<< "$(cross_points "$1" "$2")"
  # shellcheck disable=SC2046 # one colour per word
  is_cross "$3" $(pixels "${points[@]}")
}
# some_cross <columns> <rows> <colour regex>: some cell of the world shows a cross.
some_cross() {
  local points=() cell colours x y i
  for ((y = 1; y <= $2; y++)); do
    for ((x = 1; x <= $1; x++)); do
      read -ra cell <<< "$(cross_points "$x" "$y")"
      points+=("${cell[@]}")
    done
  done
  read -ra colours <<< "$(pixels "${points[@]}")"
  for ((i = 0; i < ${#colours[@]}; i += 5)); do
    is_cross "$3" "${colours[@]:i:5}" && return 0
  done
  return 1
}
# solid_at <x> <y>: cell (x, y) is a filled square.
solid_at() {
  local x1=$((($1 - 1) * size)) y1=$((($2 - 1) * size))
  local got
  got=$(pixels "$((x1 + 15)),$((y1 + 5))" "$((x1 + 5)),$((y1 + 15))" "$((x1 + 1)),$((y1 + 1))")
  [[ ! "$got" =~ $black ]]
}
world_black() { [ "$(colours 0 0 640 471)" == "$black" ]; }

lit='#[0-9A-F]{6}'
xdotool key space
if wait_for 10 cross_at 3 3 "$lit" && crossed_at=$(shown_generation) &&
  wait_for 15 generation_at_least $((crossed_at + 260)) &&
  cross_at 4 4 "$light_green" && cross_at 11 8 "$light_green"; then
  keep cross-style
  pass "Space: crosses, the block's cells light green again after 255 passes"
else
  fail "Space: no crosses at the block ($(pixels "$(cell_centre 3 3 $size)"))"
fi
xdotool key space
# Both on one screenshot: right after the key the status line is drawn anew,
# its generation slot blank until the next pass.
status_only() { world_black && text_like "$status_y" "$status"; }
if wait_for 10 status_only; then
  keep status-style
  pass "Space again: only the status line"
else
  fail "Space again: the world area still shows $(colours 0 0 640 471)"
fi
xdotool key space
if wait_for 10 solid_at 3 3; then
  pass "Space a third time: blocks again"
else
  fail "Space a third time: no block at (3, 3)"
fi

xdotool key plus
if wait_for 10 text_like "$status_y" "$(status_regex 8 small.wld)"; then
  pass "+: '$(read_text "$status_y")'"
else
  fail "+: read '$(read_text "$status_y")'"
fi
xdotool key equal
wait_for 10 text_like "$status_y" "$(status_regex 16 small.wld)" ||
  fail "=: read '$(read_text "$status_y")'"
keep status-line
convert "$screen" -crop 640x9+0+471 +repage -scale 200% "$work/status-line.png"
[ -n "$shots" ] && cp "$work/status-line.png" "$shots/status-line-2x.png"
xdotool key minus
if wait_for 10 text_like "$status_y" "$(status_regex 8 small.wld)"; then
  pass "=, then -: '$(read_text "$status_y")'"
else
  fail "-: read '$(read_text "$status_y")'"
fi

# The editor: blocks, the help line at the bottom; the cursor goes to the
# blinker's middle and kills it, so the blinker is gone once it runs on.
editor_help="Crsr:move; Space:edit cell; R:randomize; C:clear; Esc:exit; S:update file."
xdotool key e
if expect_text "E: the cell editor" "$status_y" "$editor_help"; then
  xdotool key --delay 20 Right Right Right Right Right Right Right Right Right Right \
    Down Down Down Down Down Down Down space Down
  # The middle is drawn black when the cursor has left it; the cursor blinks
  # one cell below.
  middle_dead() { [ "$(pixels "$(cell_centre 11 8 $size)")" == "$black" ]; }
  if wait_for 10 middle_dead && solid_at 3 3; then
    keep cell-editor
    pass "editor: the cursor moved to (11, 8) and Space killed the cell"
  else
    fail "editor: the blinker's middle is $(pixels "$(cell_centre 11 8 $size)")"
  fi
fi
xdotool key Escape
after_edit="^Generation: ([0-9]+) +Step delay: 0\\.008 sec       File: 'small\\.wld'\$"
only_block() {
  [ "$(colours 0 0 640 471)" == "$black $light_green" ] && solid_at 3 3 &&
    [ "$(pixels "$(cell_centre 11 8 $size)" "$(cell_centre 10 8 $size)" \
      "$(cell_centre 11 7 $size)")" == "$black $black $black" ]
}
if wait_for 10 text_like "$status_y" "$after_edit" && wait_for 10 generation_at_least 300 &&
  wait_for 5 only_block; then
  pass "Esc: the run loop again, the blinker gone"
else
  fail "after the editor: '$(read_text "$status_y")', colours $(colours 0 0 640 471)"
fi

# The exit prompt writes over the status line; the default's 15 blanks blank
# the line up to column 49.
# exit_prompt <file name>: the status row with the exit prompt over it. The
# default's 15 blanks blank the line up to column 48; the rest of the status
# line stays, from the blanks before "File:" on.
exit_prompt() { printf '%-52s%s' "Write new world to file? (Y/N) > Y" "File: '$1'"; }
xdotool key Escape
if wait_for 10 text_is "$status_y" "$(exit_prompt small.wld)"; then
  keep exit-prompt
  pass "Esc: the exit prompt over the status line: '$(read_text "$status_y")'"
else
  fail "exit prompt: read '$(read_text "$status_y")'"
fi
xdotool key Return
wait_exit
if [ "$rc" == 0 ]; then pass "Enter at the exit prompt: exit code 0"; else fail "exit code $rc"; fi
generation=$(sed -n 3p "$run1/small.wld" | cut -f1)
if [[ "$generation" =~ ^[1-9][0-9]*$ ]]; then
  world_file "$work/expected1.wld" 20 15 "$generation" 8 Block "" "" "  **" "  **"
  if cmp -s "$work/expected1.wld" "$run1/small.wld"; then
    pass "the file rewritten: generation $generation, delay 8, Block, the block alone"
  else
    fail "the file written at the exit prompt differs"
    show_difference "$work/expected1.wld" "$run1/small.wld"
  fi
else
  fail "the written generation is '$generation', expected a number above 0"
  od -c "$run1/small.wld" | head
fi
[ -s "$run1/out" ] && fail "output on stdout: $(cat "$run1/out")"

# ======================================================================
echo "== a new world through the dialog"
run2="$work/run2"
mkdir "$run2"
start_program "$run2" || exit 1
xdotool key space
expect_text "no argument: the world-name prompt" 0 \
  "Give name of world to use; just 'enter' to make a new one, 'escape' to exit."
keep world-name-prompt
xdotool key Return
expect_text "Enter: the dialog's size question" 0 "Enter the desired world's dimensions;"
expect_text "the width's default" 8 "X: 1"
# The cursor starts on the default's first character: Delete, then the digits.
xdotool key Delete
xdotool type --delay 30 8
expect_text "width typed" 8 "X: 8"
xdotool key Return
expect_text "the height's default" 8 "X: 8;   Y: 1"
xdotool key Delete
xdotool type --delay 30 6
expect_text "height typed" 8 "X: 8;   Y: 6"
keep new-world-size
xdotool key Return
expect_text "the step delay question" 0 \
  "Give the step delay (amount of milliseconds to wait between cycles; 0-65535)"
expect_text "the delay's default" 8 "> 0"
xdotool key Delete
xdotool type --delay 30 250
expect_text "delay typed" 8 "> 250"
xdotool key Return
expect_text "the style question" 16 "Give the initial drawing style;"
expect_text "the style's default" 48 "> B"
xdotool key Delete
xdotool type --delay 30 c
expect_text "style typed" 48 "> c"
xdotool key Return
expect_text "the file-name question" 56 "How should the file be called? >"
xdotool type --delay 30 new.wld
expect_text "name typed" 56 "How should the file be called? > new.wld"
if [ "$(read_text 0 8)" == "Give the step delay (amount of milliseconds to wait between cycles; 0-65535)
> 250
Give the initial drawing style;
S : Status only;
B : solid Blocks;
C : Crosses.
> c
How should the file be called? > new.wld" ]; then
  pass "the dialog's rows 0..7 as laid out"
else
  fail "dialog rows: $(read_text 0 8)"
fi
keep new-world-dialog
xdotool key Return
# 8 x 6 cells of 78 pixels; the editor starts with the cursor at (1, 1).
size=78
if expect_text "the editor after the dialog" "$status_y" "$editor_help"; then
  [ -e "$run2/new.wld" ] && fail "the dialog's probe file new.wld was left behind"
  # A glider: (2, 1), (3, 2), (1, 3), (2, 3), (3, 3).
  xdotool key --delay 20 Right space Down Right space Down Left Left space Right space Right space \
    Down Down
  glider_drawn() {
    [ "$(pixels "$(cell_centre 2 1 $size)" "$(cell_centre 3 2 $size)" "$(cell_centre 1 3 $size)" \
      "$(cell_centre 2 3 $size)" "$(cell_centre 3 3 $size)" "$(cell_centre 1 1 $size)" \
      "$(cell_centre 2 2 $size)")" == "$blue $blue $blue $blue $blue $black $black" ]
  }
  if wait_for 10 glider_drawn; then
    keep cell-editor-new
    pass "editor: five cells drawn in blue (age 1)"
  else
    fail "editor: the glider's cells are not drawn"
  fi
  # The cursor, now on the dead cell (3, 5), blinks as a person sees it: over
  # 3 s of screenshots it changes several times and never stays lit or dark
  # for more than a second.
  changes=0 longest=0 last_state= since=
  end=$(($(date +%s%N) / 1000000 + 3000))
  while :; do
    t=$(($(date +%s%N) / 1000000))
    [ "$t" -ge "$end" ] && break
    grab || continue
    state=$(pixels "$(cell_centre 3 5 $size)")
    if [ "$state" != "$last_state" ]; then
      [ -n "$last_state" ] && changes=$((changes + 1))
      [ -n "$since" ] && [ $((t - since)) -gt "$longest" ] && longest=$((t - since))
      last_state=$state since=$t
    fi
  done
  [ $((t - since)) -gt "$longest" ] && longest=$((t - since))
  if [ "$changes" -ge 4 ] && [ "$longest" -le 1200 ]; then
    pass "editor: the cursor blinks: $changes changes in 3 s, none more than $longest ms apart"
  else
    fail "editor: the cursor changed $changes times in 3 s and stayed $longest ms in one state"
  fi
  xdotool key s
  world_file "$work/expected2.wld" 8 6 0 250 Cross " *" "  *" "***"
  for _ in $(seq 100); do
    cmp -s "$work/expected2.wld" "$run2/new.wld" && break
    sleep 0.05
  done
  if cmp -s "$work/expected2.wld" "$run2/new.wld"; then
    pass "S writes new.wld: 8 x 6, generation 0, 250 ms, Cross (the chosen style), the glider"
  else
    fail "the file written by S differs"
    show_difference "$work/expected2.wld" "$run2/new.wld"
  fi
fi
xdotool key Escape
cross_world() { some_cross 8 6 "$lit"; }
if wait_for 10 text_like "$status_y" "$(status_regex 250 new.wld)" && wait_for 10 cross_world; then
  keep new-world-running
  pass "Esc: the new world runs in crosses: '$(read_text "$status_y")'"
else
  fail "after the editor: '$(read_text "$status_y")'"
fi
xdotool key Escape
if wait_for 10 text_is "$status_y" "$(exit_prompt new.wld)"; then
  pass "Esc: the exit prompt"
else
  fail "exit prompt: read '$(read_text "$status_y")'"
fi
xdotool type --delay 30 n
xdotool key Return
wait_exit
if [ "$rc" == 0 ]; then pass "n at the exit prompt: exit code 0"; else fail "exit code $rc"; fi
if cmp -s "$work/expected2.wld" "$run2/new.wld"; then
  pass "n: new.wld still holds what S wrote"
else
  fail "new.wld changed after n"
  show_difference "$work/expected2.wld" "$run2/new.wld"
fi

# ======================================================================
echo "== Ctrl+C and closing the window: exit code 255, nothing written"
# check_break <what> <directory> <file> <copy>: the program ended with 255,
# printed ^C and left the file as the copy holds it.
check_break() {
  local what=$1 dir=$2
  if [ "$rc" == 255 ] && [ "$(cat "$dir/out")" == "^C" ] && cmp -s "$3" "$4"; then
    pass "$what: exit code 255, '^C', the file unchanged"
  else
    fail "$what: exit code $rc, output '$(cat "$dir/out")'" \
      "$(cmp -s "$3" "$4" && echo "file unchanged" || echo "FILE CHANGED")"
  fi
}

run3="$work/run3"
mkdir "$run3"
world_file "$run3/small.wld" 20 15 7 4 Cross "" "" "  **" "  **" "" "" "" "         ***"
cp "$run3/small.wld" "$work/copy3.wld"
start_program "$run3" small.wld || exit 1
xdotool key space
wait_for 10 generation_at_least 20 || fail "the world does not run: '$(read_text "$status_y")'"
xdotool key ctrl+c
wait_exit
check_break "Ctrl+C in the run loop" "$run3" "$run3/small.wld" "$work/copy3.wld"

# The glider gun from worlds/, shown for the README, then closed.
run4="$work/run4"
mkdir "$run4"
cp "$worlds/glider-gun.wld" "$run4/"
start_program "$run4" glider-gun.wld || exit 1
xdotool key space
# For the review shot the gun runs until its still lifes stand in light green
# and the stream has reached the eater; otherwise a few gliders are enough.
gun_generation=60
[ -n "$shots" ] && gun_generation=330
if wait_for 30 generation_at_least $gun_generation; then
  pass "the glider gun runs: '$(read_text "$status_y")'"
  keep glider-gun
else
  fail "the glider gun: '$(read_text "$status_y")'"
fi

# A larger window shows the screen at the same scale in its middle, on black,
# and each new frame lands there.
window_box=
# resize_window <width> <height>: resizes the window and points the
# screenshots at the picture in its middle.
resize_window() {
  xdotool windowsize --sync "$window" "$1" "$2"
  # shellcheck disable=SC2034 # SCREEN and WINDOW come with the others
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  window_box="${WIDTH}x${HEIGHT}+${X}+${Y}"
  win_x=$((X + (WIDTH - 640) / 2)) win_y=$((Y + (HEIGHT - 480) / 2)) win_w=640 win_h=480
  picture_box="$((win_x - X)),$((win_y - Y)) $((win_x - X + 639)),$((win_y - Y + 479))"
}
# The window's pixels around the picture, in the latest screenshot, are black.
borders_black() {
  [ "$(convert "$work/root.png" -crop "$window_box" +repage -fill black \
    -draw "rectangle $picture_box" -unique-colors -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ')" == "$black " ]
}
resize_window 1000 700
shown_before=$(shown_generation) || shown_before=0
if wait_for 10 generation_at_least $((shown_before + 20)) && borders_black &&
  [ "$(colours 0 0 640 471)" != "$black" ]; then
  keep glider-gun-larger-window
  pass "a 1000 x 700 window: the picture in its middle on black, still running:" \
    "'$(read_text "$status_y")'"
else
  fail "a 1000 x 700 window: status line '$(read_text "$status_y")'," \
    "world colours $(colours 0 0 640 471)"
fi
"$closer" "$window"
wait_exit
check_break "closing the window in the run loop" "$run4" "$run4/glider-gun.wld" "$worlds/glider-gun.wld"

# ended_soon <what>: the program ended within 2 s of $start (from date +%s%N).
ended_soon() {
  local took=$((($(date +%s%N) - start) / 1000000))
  if [ "$took" -le 2000 ]; then
    pass "the program ended $took ms after $1"
  else
    fail "the program took $took ms to end after $1"
  fi
}

run5="$work/run5"
mkdir "$run5"
world_file "$run5/slow.wld" 20 15 0 30000 Block "" "" "  **" "  **"
cp "$run5/slow.wld" "$work/copy5.wld"
start_program "$run5" slow.wld || exit 1
xdotool key space
# Only the status line, without a generation number, until the first delay
# has passed.
slow_status="Generation:             Step delay: 30.000 sec       File: 'slow.wld'"
if wait_for 10 text_is "$status_y" "$slow_status" && world_black; then
  pass "a 30 s delay: the status line alone, no generation yet"
else
  fail "the slow world: read '$(read_text "$status_y")', colours $(colours 0 0 640 471)"
fi
sleep 0.3  # well inside the first delay
start=$(date +%s%N)
"$closer" "$window"
wait_exit
ended_soon "the window was closed"
check_break "closing the window in a 30 s step delay" "$run5" "$run5/slow.wld" "$work/copy5.wld"

# Keys typed during a long delay wait for it, one per cycle; a Ctrl+C typed
# after them ends the program at once.
run6="$work/run6"
mkdir "$run6"
cp "$work/copy5.wld" "$run6/slow.wld"
start_program "$run6" slow.wld || exit 1
xdotool key space
wait_for 10 text_is "$status_y" "$slow_status" || fail "the slow world: '$(read_text "$status_y")'"
xdotool key --delay 30 minus minus plus plus
start=$(date +%s%N)
xdotool key ctrl+c
wait_exit
ended_soon "Ctrl+C"
check_break "Ctrl+C behind - - + + in a 30 s step delay" "$run6" "$run6/slow.wld" "$work/copy5.wld"

# ======================================================================
echo "== names that are no ordinary file, and a long load"
run7="$work/run7"
mkdir "$run7"
# A device is no world file: the name is dropped and the prompt asks for one.
start_program "$run7" /dev/zero || exit 1
xdotool key space
expect_text "/dev/zero on the command line: the world-name prompt" 0 \
  "Give name of world to use; just 'enter' to make a new one, 'escape' to exit."
xdotool key Escape
wait_exit
[ "$rc" == 0 ] || fail "Esc at the prompt after /dev/zero: exit code $rc"
# A 2 GB file of zero bytes (sparse, so it takes no disk) reads for many
# seconds; a stop signal still ends the program at once.
truncate -s 2G "$run7/huge.wld"
start_program "$run7" huge.wld || exit 1
xdotool key space
sleep 1
start=$(date +%s%N)
kill -TERM "$program_pid"
wait_exit
ended_soon "SIGTERM while a 2 GB file loads"
if [ "$rc" == 255 ] && [ "$(cat "$run7/out")" == "^C" ]; then
  pass "SIGTERM while a 2 GB file loads: exit code 255, '^C'"
else
  fail "SIGTERM while a 2 GB file loads: exit code $rc, output '$(cat "$run7/out")'"
fi
rm -f "$run7/huge.wld"

# ======================================================================
echo "== a stop while the exit prompt's save writes: the save ends whole, then 255"
# The preload holds the save at its first fsync, when the new world is
# written and has not yet taken the file's name, until the test lets it go.
# stop_during_save <what> <command>: runs a still block up to the exit
# prompt, answers Enter, runs the command while the save is held, lets the
# save go on, and checks that the file holds the new world whole with nothing
# left beside it, and that the program ended with 255 and '^C'.
stop_runs=0
stop_during_save() {
  local what=$1 command=$2
  stop_runs=$((stop_runs + 1))
  local dir="$work/stop$stop_runs" release="$work/release$stop_runs"
  mkdir "$dir"
  world_file "$dir/still.wld" 20 15 0 4 Block "" "" "  **" "  **"
  # A sanitizer runtime would want to be loaded first; here it need not be.
  program_env=("LD_PRELOAD=$hold_fsync" "QUORVIN_HOLD_FSYNC=$release"
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
  start_program "$dir" still.wld || { program_env=(); return 1; }
  program_env=()
  xdotool key space
  wait_for 10 generation_at_least 5 || fail "$what: the world does not run: '$(read_text "$status_y")'"
  xdotool key Escape
  wait_for 10 text_is "$status_y" "$(exit_prompt still.wld)" ||
    fail "$what: no exit prompt: '$(read_text "$status_y")'"
  xdotool key Return
  local _
  for _ in $(seq 200); do
    [ -e "$release.held" ] && break
    sleep 0.05
  done
  [ -e "$release.held" ] || fail "$what: the save was never held"
  "$command"
  sleep 0.3  # what the command sent has reached the program
  touch "$release"
  wait_exit
  local generation files
  generation=$(sed -n 3p "$dir/still.wld" | cut -f1)
  world_file "$work/expected-stop.wld" 20 15 "$generation" 4 Block "" "" "  **" "  **"
  files=$(cd "$dir" && ls -A | tr '\n' ' ')
  if [ "$rc" == 255 ] && [ "$(cat "$dir/out")" == "^C" ] && [[ "$generation" =~ ^[1-9][0-9]*$ ]] &&
    cmp -s "$work/expected-stop.wld" "$dir/still.wld" && [ "$files" == "err out still.wld " ]; then
    pass "$what during the exit prompt's save: the new world whole (generation $generation)," \
      "nothing left beside it, exit code 255, '^C'"
  else
    fail "$what during the exit prompt's save: exit code $rc, output '$(cat "$dir/out")'," \
      "files '$files', generation '$generation'"
    cmp -s "$work/expected-stop.wld" "$dir/still.wld" ||
      show_difference "$work/expected-stop.wld" "$dir/still.wld"
  fi
}
send_term() { kill -TERM "$program_pid"; }
send_int() { kill -INT "$program_pid"; }
type_ctrl_c() { xdotool key ctrl+c; }
stop_during_save "SIGTERM" send_term
stop_during_save "SIGINT" send_int
stop_during_save "Ctrl+C" type_ctrl_c

# ======================================================================
echo "== standard output a pipe that nobody reads"
# As in 'quorvin still.wld | true': the '^C' goes nowhere, and the exit code
# is still that of Ctrl+C.
run9="$work/run9"
mkdir "$run9"
world_file "$run9/still.wld" 20 15 0 4 Block "" "" "  **" "  **"
mkfifo "$work/pipe"
# A reader that goes as soon as the program has opened its end of the pipe.
timeout 20 bash -c 'exec < "$1"' reader "$work/pipe" &
program_out=$work/pipe
# A sanitizer build's leak check would report its suppressions on standard error.
program_env=("LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0")
start_program "$run9" still.wld || exit 1
program_out=out
program_env=()
xdotool key space
wait_for 10 generation_at_least 5 || fail "the world does not run: '$(read_text "$status_y")'"
xdotool key ctrl+c
wait_exit
if [ "$rc" == 255 ] && [ ! -s "$run9/err" ]; then
  pass "Ctrl+C with standard output closed: exit code 255, nothing on standard error"
else
  fail "Ctrl+C with standard output closed: exit code $rc, standard error '$(cat "$run9/err")'"
fi

# ======================================================================
echo "== no display: the program's one line, nothing else"
# Nothing to show a window on: no X display, no Wayland display, and no
# runtime directory that a Wayland display could be found in.
out=$(cd "$run9" && env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR \
  -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 "$quorvin" still.wld 2>&1)
rc=$?
if [ "$rc" == 1 ] && [ "$out" == "BGI Error: Graphics not initialized (use InitGraph)" ]; then
  pass "no display: exit code 1, standard output and error together read only '$out'"
else
  fail "no display: exit code $rc, output '$out'"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
