#!/usr/bin/env bash
# The name scripts/run.sh gives the program for the example's copy: from
# wherever the user stands, the shortest name that opens the same file, so
# that the status line shows it whole where it can.
#
#   run_name_test.sh <source dir>
set -u

source_dir=${1:?usage: run_name_test.sh <source dir>}
# shellcheck source=../../scripts/run.sh
. "$source_dir/scripts/run.sh"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok:   $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
mkdir -p "$work/top/build/worlds" "$work/top/build/worlds/deeper" "$work/with space/1/2/3/4/5/6/7/8/9/10"
deep=$work/far/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p
mkdir -p "$deep"
ln -s "$work/top/build/worlds/deeper" "$work/link"
world=$work/top/build/worlds/glider-gun.wld
spaced=$work/with\ space/glider-gun.wld
touch "$world" "$spaced"

# expect_name <from> <file> <name>: run from <from>, the name is <name> and
# opens <file>.
expect_name() {
  local from=$1 file=$2 want=$3 got
  got=$(cd "$from" && shortest_name "$file")
  if [ "$got" == "$want" ] && (cd "$from" && [ "$got" -ef "$file" ]); then
    pass "from ${from#"$work"/}: '$got'"
  else
    fail "from ${from#"$work"/}: '$got', expected '$want'"
  fi
}

expect_name "$work/top" "$world" build/worlds/glider-gun.wld
expect_name "$work/top/build/worlds" "$world" glider-gun.wld
expect_name "$work/top/build/worlds/deeper" "$world" ../glider-gun.wld
# The current directory reached through a link: the name goes from where it
# really is, as the system resolves "..".
expect_name "$work/link" "$world" ../glider-gun.wld
# Far away, the absolute path is the shorter.
expect_name "$deep" "$world" "$world"
expect_name / "$world" "${world#/}"
# A name with a blank would be cut by the program: the one without is taken,
# though longer; with blanks in both, the shorter.
expect_name "$work/with space/1/2/3/4/5/6/7/8/9/10" "$spaced" \
  ../../../../../../../../../../glider-gun.wld
expect_name "$work" "$spaced" "with space/glider-gun.wld"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
