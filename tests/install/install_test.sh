#!/usr/bin/env bash
# `cmake --install` end to end: into a prefix of its own and, as a packager
# does, into a DESTDIR staging tree. Every file must land where desktop
# programs keep it and nothing else may; the man pages must render, the
# desktop entry and the icon must be valid, and the installed programs must run.
# The man pages and the metainfo are installed with the project's version and
# release day filled in.
#
#   install_test.sh <build dir> <source dir> <with quorvin: 0 or 1> <version> <release day>
set -u

usage="usage: install_test.sh <build dir> <source dir> <with quorvin: 0 or 1> <version> <release day>"
build=${1:?$usage}
source=${2:?$usage}
with_quorvin=${3:?$usage}
version=${4:?$usage}
release_date=${5:?$usage}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok:   $*"; }

for tool in desktop-file-validate xmllint; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAIL: $tool is missing; install it with: apt-get install desktop-file-utils libxml2-utils"
    exit 1
  fi
done
if ! command -v man > /dev/null && ! command -v groff > /dev/null; then
  echo "FAIL: neither man nor groff is there; install it with: apt-get install man-db"
  exit 1
fi

work=$(mktemp -d)
program_pid=
# shellcheck source=../../scripts/xvfb_lib.sh
. "$source/scripts/xvfb_lib.sh"
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=expected_files.sh
. "$(dirname "$0")/expected_files.sh"
mapfile -t expected < <(expected_files "$source" "$with_quorvin")
# Where each installed data file comes from; a template (.in) with the
# version and the release day filled in.
declare -A origin=(
  [share/man/man1/quorvin-convert.1]=docs/man/quorvin-convert.1.in
  [share/man/man1/quorvin.1]=docs/man/quorvin.1.in
  [share/applications/quorvin.desktop]=data/quorvin.desktop
  [share/icons/hicolor/scalable/apps/quorvin.svg]=data/quorvin.svg
  [share/metainfo/org.example.quorvin.metainfo.xml]=data/org.example.quorvin.metainfo.xml.in
)
# from_source <origin>: the installed contents that <origin> gives.
from_source() {
  case $1 in
    *.in) sed -e "s/@PROJECT_VERSION@/$version/g" -e "s/@QUORVIN_RELEASE_DATE@/$release_date/g" \
      "$source/$1" ;;
    *) cat "$source/$1" ;;
  esac
}

# check_tree <what> <root>: exactly the expected files, the programs
# executable, the data files byte for byte as in the source tree.
check_tree() {
  local what=$1 root=$2
  local want got
  want=$(printf '%s\n' "${expected[@]}" | sort)
  got=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  if [ "$got" == "$want" ]; then
    pass "$what: exactly the ${#expected[@]} expected files"
  else
    fail "$what: the installed files differ from the expected ones:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/  /'
  fi
  local file copies_ok=1
  for file in "${expected[@]}"; do
    [ -e "$root/$file" ] || continue
    case $file in
      bin/*)
        [ -x "$root/$file" ] || { fail "$what: $file is not executable"; copies_ok=0; }
        ;;
      share/quorvin/worlds/*)
        cmp -s "$root/$file" "$source/worlds/$(basename "$file")" ||
          { fail "$what: $file differs from the source tree"; copies_ok=0; }
        ;;
      *)
        from_source "${origin[$file]}" | cmp -s "$root/$file" - ||
          { fail "$what: $file differs from ${origin[$file]}"; copies_ok=0; }
        ;;
    esac
  done
  [ $copies_ok -eq 1 ] && pass "$what: programs executable, data files as in the source tree"
}

# --- Into a prefix ---

prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  pass "cmake --install --prefix"
else
  fail "cmake --install --prefix failed:"
  sed 's/^/  /' "$work/install.log"
fi
check_tree "prefix" "$prefix"

# The man pages: found by man under the prefix, of this version, and rendered
# without a warning.
declare -A sections=([quorvin]=Games [quorvin-convert]="User Commands")
for page in quorvin quorvin-convert; do
  file=$prefix/share/man/man1/$page.1
  [ -f "$file" ] || continue
  if command -v man > /dev/null; then
    found=$(man -M "$prefix/share/man" -w "$page" 2> /dev/null)
    [ "$found" == "$file" ] || fail "man $page under the prefix finds '$found', not $file"
    MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$file" > "$work/page.txt" 2> "$work/page.err"
  else
    groff -man -Tutf8 -ww "$file" > "$work/page.txt" 2> "$work/page.err"
  fi
  upper=${page^^}
  th=$(head -1 "$file")
  [ "$th" == ".TH $upper 1 \"$release_date\" \"quorvin $version\" \"${sections[$page]}\"" ] ||
    fail "$page(1) has the title line '$th', not one of version $version"
  if [ -s "$work/page.err" ]; then
    fail "$page(1) renders with warnings:"
    sed 's/^/  /' "$work/page.err"
  elif ! grep -q "^$upper(1)" "$work/page.txt" || ! grep -q "^NAME" "$work/page.txt" ||
    ! grep -q "^SEE ALSO" "$work/page.txt"; then
    fail "$page(1) does not render as a man page:"
    head -5 "$work/page.txt" | sed 's/^/  /'
  else
    pass "$page(1) renders without warnings ($(wc -l < "$work/page.txt") lines)"
  fi
done

if [ "$with_quorvin" == 1 ]; then
  desktop=$prefix/share/applications/quorvin.desktop
  if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    pass "desktop entry is valid"
  else
    fail "desktop-file-validate: $out"
  fi
  for line in Type=Application "Exec=quorvin --worlds" Terminal=false \
    "Categories=Game;Simulation;" Icon=quorvin; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks the line $line"
  done
  if out=$(xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/quorvin.svg" 2>&1); then
    pass "icon is well-formed SVG"
  else
    fail "icon: $out"
  fi
  # Without a display the installed program starts, finds no graphics and
  # says so, as it should, and says nothing else.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
    ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/quorvin" 2>&1)
  rc=$?
  if [ "$rc" == 1 ] && [ "$out" == "BGI Error: Graphics not initialized (use InitGraph)" ]; then
    pass "installed quorvin runs: no display gives exit status 1 and the BGI line alone"
  else
    fail "installed quorvin without a display: exit status $rc, output '$out'"
  fi
  if out=$(xmllint --noout "$prefix/share/metainfo/org.example.quorvin.metainfo.xml" 2>&1); then
    pass "metainfo is well-formed XML"
  else
    fail "metainfo: $out"
  fi
fi

# quorvin --help prints its usage, without a display too.
if [ "$with_quorvin" == 1 ]; then
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/quorvin" --help 2>&1)
  rc=$?
  if [ "$rc" == 0 ] && [ "$(head -1 <<< "$out")" == "Usage: quorvin [WORLD]" ] &&
    [ "$(tail -1 <<< "$out")" == "The manual: man quorvin" ]; then
    pass "installed quorvin --help prints its usage"
  else
    fail "installed quorvin --help: exit status $rc, output: $(head -3 <<< "$out")"
  fi
fi

# quorvin --worlds, as the desktop entry runs it, finds the examples beside
# itself (the tree is installed under a prefix it was not built for) and
# copies them into the user's worlds folder, where it then runs. That needs
# a window: under Xvfb.
if [ "$with_quorvin" == 1 ]; then
  if ! require_tools Xvfb xdotool 2> "$work/tools.err"; then
    fail "quorvin --worlds needs a window: $(cat "$work/tools.err")"
  elif ! start_xvfb 640x480 2> "$work/xvfb.err"; then
    fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  else
    home=$work/home
    mkdir "$home"
    (cd "$home" && exec env -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=x11 \
      ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/quorvin" --worlds > "$work/worlds.out" 2>&1) &
    program_pid=$!
    own=$home/.local/share/quorvin/worlds
    if find_window "$program_pid"; then
      # The folder is entered once every copy is made.
      for _ in $(seq 100); do
        [ "$(readlink "/proc/$program_pid/cwd")" == "$own" ] && break
        sleep 0.1
      done
      copies_ok=1
      [ "$(cd "$own" && ls -A)" == "$(cd "$prefix/share/quorvin/worlds" && ls -A)" ] || copies_ok=0
      for example in "$prefix"/share/quorvin/worlds/*.wld; do
        cmp -s "$example" "$own/$(basename "$example")" || copies_ok=0
      done
      cwd=$(readlink "/proc/$program_pid/cwd")
      if [ $copies_ok -eq 1 ] && [ "$cwd" == "$own" ]; then
        pass "installed quorvin --worlds copies the examples beside it into ~/.local/share/quorvin/worlds and runs there"
      else
        fail "installed quorvin --worlds: the folder holds '$(ls -A "$own" 2>&1 | tr '\n' ' ')'," \
          "the program runs in '$cwd'"
      fi
      kill -TERM "$program_pid"
    else
      fail "installed quorvin --worlds: no window appeared: $(cat "$work/worlds.out")"
    fi
    wait_gone "$program_pid" || true
    program_pid=
    stop_xvfb
  fi
fi

# Both programs tell the project's version, quorvin without a display too.
programs=(quorvin-convert)
[ "$with_quorvin" == 1 ] && programs+=(quorvin)
for program in "${programs[@]}"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 \
    "$prefix/bin/$program" --version 2>&1)
  rc=$?
  if [ "$rc" == 0 ] && [ "$out" == "$program $version" ]; then
    pass "installed $program --version prints '$program $version'"
  else
    fail "installed $program --version: exit status $rc, output '$out'"
  fi
done

convert=$prefix/bin/quorvin-convert
out=$("$convert" --help 2>&1)
rc=$?
if [ "$rc" == 0 ] && [ "$(head -1 <<< "$out")" == "Usage: quorvin-convert [OPTION]... INPUT" ]; then
  pass "installed quorvin-convert --help"
else
  fail "installed quorvin-convert --help: exit status $rc, output: $(head -3 <<< "$out")"
fi
# An installed example world turns into RLE of its size.
out=$("$convert" "$prefix/share/quorvin/worlds/glider-gun.wld" 2>&1)
rc=$?
if [ "$rc" == 0 ] && grep -q '^x = 80, y = 60, rule = B3/S23:T80,60$' <<< "$out"; then
  pass "installed quorvin-convert reads an installed example world"
else
  fail "quorvin-convert glider-gun.wld: exit status $rc, output: $(head -3 <<< "$out")"
fi

# --- Staged for a package: DESTDIR with the prefix /usr ---

stage=$work/stage
if DESTDIR=$stage cmake --install "$build" --prefix /usr > "$work/stage.log" 2>&1; then
  pass "DESTDIR=... cmake --install --prefix /usr"
else
  fail "DESTDIR install failed:"
  sed 's/^/  /' "$work/stage.log"
fi
outside=$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "DESTDIR install wrote outside usr/: $outside"
check_tree "DESTDIR" "$stage/usr"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
