#!/usr/bin/env bash
# The Debian package end to end: scripts/package.sh makes it; lintian and
# appstreamcli accept it; it holds exactly the files `cmake --install` lays out
# (with the man pages compressed) and Debian's documentation files; and, on a
# machine where this runs as root with apt-get, it installs for real, both
# programs run from /usr/bin (quorvin shows its help page in a window under
# Xvfb), and removing and purging it leaves nothing of it behind.
#
#   package_test.sh <source dir>
set -u

source=$(cd "${1:?usage: package_test.sh <source dir>}" && pwd)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok:   $*"; }
skip() { echo "skip: $*"; }

for tool in lintian appstreamcli dpkg-deb Xvfb xdotool import convert man; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAIL: $tool is missing; install it with: ./scripts/install-deps.sh test"
    exit 1
  fi
done

work=$(mktemp -d)
installed_here=0
program_pid=
# shellcheck source=../../scripts/xvfb_lib.sh
. "$source/scripts/xvfb_lib.sh"
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null
  stop_xvfb
  rm -rf "$work"
  # A test that stopped part-way takes away the package it installed.
  if [ "$installed_here" == 1 ] && ! dpkg --purge quorvin > /dev/null 2>&1; then
    echo "FAIL: could not purge the quorvin package this test installed"
    exit 1
  fi
}
trap cleanup EXIT

# --- Making the package ---

if "$source/scripts/package.sh" > "$work/package.log" 2>&1; then
  pass "scripts/package.sh"
else
  fail "scripts/package.sh failed:"
  tail -30 "$work/package.log" | sed 's/^/  /'
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$source/build/package/tree/CMakeCache.txt")
arch=$(dpkg --print-architecture)
debs=("$source"/build/package/quorvin_*.deb)
deb=$source/build/package/quorvin_${version}_${arch}.deb
if [ "${debs[*]}" == "$deb" ]; then
  pass "one package, named for the project's version $version: $(basename "$deb")"
else
  fail "expected build/package/$(basename "$deb") alone, found: ${debs[*]}"
  exit 1
fi

# --- The portability check refuses what would not run everywhere ---

# A stand-in tree whose "quorvin" adds arrays with AVX2 outside any kernel;
# the same program for plain x86-64; and compile commands that ask for this
# machine's processor.
fake=$work/fake
mkdir -p "$fake/src/hosts/window"
echo '[{"command": "c++ -O2 -c program.cpp"}]' > "$fake/compile_commands.json"
printf '%s\n' 'void Add(int* a, const int* b, int n) {' '  for (int i = 0; i < n; ++i) a[i] += b[i];' \
  '}' 'int main() {}' > "$work/add.cpp"
portable() { "$source/scripts/check-portable.sh" "$fake" > /dev/null 2>&1; }
if ! c++ -O3 -mavx2 -o "$fake/src/hosts/window/quorvin" "$work/add.cpp" 2> "$work/cc.err"; then
  fail "could not compile the stand-in program: $(cat "$work/cc.err")"
elif portable; then
  fail "check-portable.sh accepts AVX2 instructions outside the kernels"
elif c++ -O3 -o "$fake/src/hosts/window/quorvin" "$work/add.cpp" && ! portable; then
  fail "check-portable.sh refuses a program built for plain x86-64"
else
  echo '[{"command": "c++ -O2 -march=native -c program.cpp"}]' > "$fake/compile_commands.json"
  if portable; then
    fail "check-portable.sh accepts -march=native"
  else
    pass "check-portable.sh refuses AVX2 outside the kernels and -march=native, accepts plain x86-64"
  fi
fi

# --- Its control fields ---

field() { dpkg-deb --field "$deb" "$1"; }
failures_before=$failures
[ "$(field Package)" == quorvin ] || fail "Package: $(field Package)"
[ "$(field Version)" == "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" == games ] || fail "Section: $(field Section), not games"
[ "$(field Architecture)" == "$arch" ] || fail "Architecture: $(field Architecture)"
[[ $(field Maintainer) =~ ^[^@]+\ \<[^@]+@example\.org\>$ ]] ||
  fail "Maintainer: '$(field Maintainer)' is not a name with an example.org address"
# The long description is every line after the summary.
[ "$(field Description | tail -n +2 | wc -l)" -ge 3 ] ||
  fail "Description has no long description: $(field Description)"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
  [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks $library with a version: $depends"
done
[ "$failures" == "$failures_before" ] &&
  pass "control fields: games, example.org maintainer, long description, Depends from the binaries ($depends)"

# --- Exactly the expected files ---

# shellcheck source=../install/expected_files.sh
. "$source/tests/install/expected_files.sh"
want=$( (
  expected_files "$source" 1 | sed 's|^share/man/\(.*\)$|share/man/\1.gz|; s|^|usr/|'
  printf '%s\n' usr/share/doc/quorvin/copyright usr/share/doc/quorvin/changelog.gz \
    usr/share/lintian/overrides/quorvin
) | sort)
got=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
if [ "$got" == "$want" ]; then
  pass "dpkg-deb --contents: exactly the $(wc -l <<< "$want") expected files"
else
  fail "the package's files differ from the expected ones:"
  diff <(echo "$want") <(echo "$got") | sed 's/^/  /'
fi
dpkg-deb --extract "$deb" "$work/root"
dpkg-deb --contents "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' ||
  fail "files in the package not owned by root/root"
zcat "$work/root/usr/share/man/man1/quorvin.1.gz" | head -1 | grep -qF "\"quorvin $version\"" ||
  fail "quorvin(1) in the package does not name version $version"

# --- What Debian's tools say ---

# With the default profile, errors and warnings fail; the info tags are shown.
lintian --info "$deb" > "$work/lintian.txt" 2> "$work/lintian.err"
lintian_rc=$?
if [ "$lintian_rc" == 0 ] && ! grep -q '^[EW]: ' "$work/lintian.txt"; then
  pass "lintian: no errors, no warnings ($(grep -c '^I: ' "$work/lintian.txt") info tags)"
else
  fail "lintian (exit status $lintian_rc):"
  sed 's/^/  /' "$work/lintian.txt" "$work/lintian.err"
fi
grep '^I: ' "$work/lintian.txt" | sed 's/^/  note: /'

metainfo=$work/root/usr/share/metainfo/org.example.quorvin.metainfo.xml
if out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  pass "appstreamcli validate --no-net accepts the metainfo"
else
  fail "appstreamcli validate --no-net: $out"
fi
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -qF '<launchable type="desktop-id">quorvin.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch quorvin.desktop"

# --- Installed for real ---

if [ "$(id -u)" != 0 ]; then
  skip "installing the package: this needs root, and the test runs as $(id -un)"
elif ! command -v apt-get > /dev/null; then
  skip "installing the package: this machine has no apt-get"
elif status=$(dpkg-query -W -f='${db:Status-Status}' quorvin 2> /dev/null) &&
  [ "$status" != not-installed ] && [ "$status" != config-files ]; then
  skip "installing the package: quorvin $(dpkg-query -W -f='${Version}' quorvin) is already" \
    "installed here ($status), and this test neither replaces nor removes it;" \
    "remove it (apt-get remove quorvin) for the test to install its own"
else
  # The package's directories that exist before it comes must stay; the rest must go with it.
  dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ { print $6 }' | sed 's|^\.||; s|/$||' |
    grep . > "$work/dirs"
  : > "$work/dirs-before"
  while read -r dir; do
    [ -d "$dir" ] && echo "$dir" >> "$work/dirs-before"
  done < "$work/dirs"

  installed_here=1
  if DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" > "$work/apt.log" 2>&1 &&
    [ "$(dpkg-query -W -f='${Status} ${Version}' quorvin)" == "install ok installed $version" ]; then
    pass "apt-get install -y ./build/package/$(basename "$deb")"
  else
    fail "apt-get install failed:"
    tail -20 "$work/apt.log" | sed 's/^/  /'
  fi
  dpkg -L quorvin 2> /dev/null | grep -vx '/\.' > "$work/owned"

  for program in quorvin-convert quorvin; do
    out=$(env -u DISPLAY "/usr/bin/$program" --version 2>&1)
    rc=$?
    if [ "$rc" == 0 ] && [ "$out" == "$program $version" ]; then
      pass "installed /usr/bin/$program --version prints '$out'"
    else
      fail "installed /usr/bin/$program --version: exit status $rc, output '$out'"
    fi
  done
  found=$(man -w quorvin 2> /dev/null)
  if [ "$found" == /usr/share/man/man1/quorvin.1.gz ]; then
    pass "man -w quorvin finds $found"
  else
    fail "man -w quorvin finds '$found', not /usr/share/man/man1/quorvin.1.gz"
  fi

  # The installed program in a window, started as the desktop menu starts
  # it (its entry's command, in the home directory) for a user who never ran
  # it: the help page's first row is yellow text on black, and the user's
  # worlds folder holds copies of the installed examples. SIGTERM then ends
  # it with the code of Ctrl-Break.
  menu_command=$(sed -n 's/^Exec=//p' /usr/share/applications/quorvin.desktop)
  home=$work/home
  if start_xvfb 1024x768; then
    mkdir -p "$work/run" "$home"
    # shellcheck disable=SC2086 # the entry's command is words
    (cd "$home" && exec env -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=x11 $menu_command \
      > "$work/run/out" 2> "$work/run/err") &
    program_pid=$!
    if find_window "$program_pid"; then
      # shellcheck disable=SC2034 # SCREEN and WINDOW come with the others
      eval "$(xdotool getwindowgeometry --shell "$window")"
      top_row=
      for _ in $(seq 100); do
        import -window root "$work/root.png" 2> /dev/null
        top_row=$(convert "$work/root.png" -crop "${WIDTH}x8+${X}+${Y}" +repage -unique-colors \
          -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ')
        [ "$top_row" == "#000000 #FFFF55 " ] && break
        sleep 0.1
      done
      if [ "$top_row" == "#000000 #FFFF55 " ]; then
        pass "installed quorvin, started as the menu does ('$menu_command'), opens its window" \
          "and shows the help page (yellow on black)"
      else
        fail "installed quorvin's window: the top text row has the colours '$top_row'"
      fi
      own=$home/.local/share/quorvin/worlds
      copies_ok=1
      [ "$(cd "$own" 2> /dev/null && ls -A)" == "$(cd /usr/share/quorvin/worlds && ls -A)" ] ||
        copies_ok=0
      for example in /usr/share/quorvin/worlds/*.wld; do
        cmp -s "$example" "$own/$(basename "$example")" || copies_ok=0
      done
      if [ $copies_ok -eq 1 ] && [ "$(readlink "/proc/$program_pid/cwd")" == "$own" ]; then
        pass "it runs in ~/.local/share/quorvin/worlds, made with copies of the installed examples"
      else
        fail "the user's worlds folder $own holds '$(ls -A "$own" 2>&1 | tr '\n' ' ')'," \
          "the program runs in '$(readlink "/proc/$program_pid/cwd")'"
      fi
      kill -TERM "$program_pid"
      wait_gone "$program_pid" || true
      program_pid=
      [ "$exit_code" == 255 ] || fail "installed quorvin ended by SIGTERM with exit status $exit_code"
    else
      fail "installed /usr/bin/quorvin: no window appeared; standard error: $(cat "$work/run/err")"
    fi
    stop_xvfb
  else
    fail "Xvfb did not start"
  fi

  # Removed, then purged (by dpkg: apt no longer knows a package that came
  # from a file once it is removed): every file it owned is gone, and every
  # directory it brought.
  if DEBIAN_FRONTEND=noninteractive apt-get remove -y quorvin > "$work/apt.log" 2>&1 &&
    dpkg --purge quorvin >> "$work/apt.log" 2>&1; then
    installed_here=0
    pass "apt-get remove -y quorvin, then dpkg --purge quorvin"
  else
    fail "apt-get remove or purge failed:"
    tail -20 "$work/apt.log" | sed 's/^/  /'
  fi
  left=()
  while read -r path; do
    if [ -d "$path" ] && ! [ -L "$path" ]; then
      grep -qxF "$path" "$work/dirs-before" || left+=("$path")
    elif [ -e "$path" ] || [ -L "$path" ]; then
      left+=("$path")
    fi
  done < "$work/owned"
  status=$(dpkg-query -W -f='${db:Status-Status}' quorvin 2> /dev/null)
  if [ ! -s "$work/owned" ]; then
    fail "dpkg -L quorvin listed nothing while it was installed"
  elif [ ${#left[@]} -eq 0 ] && { [ -z "$status" ] || [ "$status" == not-installed ]; }; then
    pass "nothing of it is left: the $(wc -l < "$work/owned") paths dpkg -L listed are gone" \
      "(but directories that were there before), and dpkg reports it not installed"
  else
    fail "after the purge: dpkg status '$status'; left behind: ${left[*]}"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
