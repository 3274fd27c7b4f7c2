#!/bin/sh
# quorvin-convert run as a user runs it: exit codes, standard input and
# output, messages on standard error, files in a temporary directory.
# Usage: command_line_test.sh PATH-TO-quorvin-convert
set -u
convert=$1
# Some checks run in another directory.
case $convert in /*) ;; *) convert=$(pwd)/$convert ;; esac
dir=$(mktemp -d)
trap 'umount "$dir/full" 2>/dev/null; rm -rf "$dir"' EXIT
chmod 755 "$dir"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect CODE COMMAND...: runs the command, output to $dir/out and $dir/err.
expect() {
  code=$1
  shift
  "$@" >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" -eq "$code" ] || fail "exit $got, not $code: $* ($(cat "$dir/err"))"
}

expect 0 "$convert" --help
grep -q '^Usage: quorvin-convert' "$dir/out" || fail "--help shows no usage line"
[ -s "$dir/err" ] && fail "--help wrote to standard error"

expect 2 "$convert"
grep -q 'no input file' "$dir/err" || fail "no message for a missing input"
expect 2 "$convert" --frobnicate x.rle
grep -q "unknown option '--frobnicate'" "$dir/err" || fail "no message for an unknown option"

# Standard input to standard output, and the world file byte for byte.
printf 'x = 3, y = 1, rule = B3/S23\r\n3o!\r\n' >"$dir/blinker.rle"
expect 0 sh -c "\"$convert\" --size 3x3 - <\"$dir/blinker.rle\""
printf '3\t: World size X\r\n3\t: World size Y\r\n0\t: Generation\r\n50\t: Step delay\r\nBlock\t: Drawing mode\r\nThe world itself:\r\n   \r\n***\r\n   \r\n' >"$dir/expected.wld"
cmp -s "$dir/out" "$dir/expected.wld" || fail "the world on standard output differs"

# Through files and back again.
expect 0 "$convert" -o "$dir/blinker.wld" --size 3x3 "$dir/blinker.rle"
cmp -s "$dir/blinker.wld" "$dir/expected.wld" || fail "the world file differs"
expect 0 "$convert" "$dir/blinker.wld"
grep -q '^x = 3, y = 3, rule = B3/S23:T3,3$' "$dir/out" || fail "no RLE header from the world"
expect 0 sh -c "\"$convert\" \"$dir/blinker.wld\" | \"$convert\" -"
cmp -s "$dir/out" "$dir/expected.wld" || fail "world -> RLE -> world through a pipe differs"

# -o - is standard output, as no -o is; a file named - is ./-.
expect 0 sh -c "cd \"$dir\" && \"$convert\" -o - --size 3x3 blinker.rle"
cmp -s "$dir/out" "$dir/expected.wld" || fail "-o -: the world on standard output differs"
[ -e "$dir/-" ] && fail "-o - wrote a file named -"
expect 0 sh -c "cd \"$dir\" && \"$convert\" -o ./- --size 3x3 blinker.rle"
[ -s "$dir/out" ] && fail "-o ./- wrote to standard output"
cmp -s "$dir/-" "$dir/expected.wld" || fail "-o ./- did not write the file named -"
rm -f "$dir/-"

# A standard output that cannot be written: exit 1 and the reason, never a
# death by SIGPIPE. The pipe's reader ends before it reads anything, and the
# output (4 MB) is more than the pipe holds.
printf 'x = 2000, y = 2000\no!\n' >"$dir/wide.rle"
# unwritten REASON COMMAND...: exit 1, and REASON on standard error.
unwritten() {
  reason=$1
  shift
  expect 1 "$@"
  grep -q "^quorvin-convert: cannot write to standard output: $reason\$" "$dir/err" ||
    fail "no '$reason' for $* ($(cat "$dir/err"))"
}
if [ -w /dev/full ]; then
  unwritten 'No space left on device' sh -c "cd \"$dir\" && \"$convert\" -o - blinker.rle >/dev/full"
  unwritten 'No space left on device' sh -c "\"$convert\" --help >/dev/full"
else
  echo "note: no /dev/full here; a full standard output was not checked"
fi
unwritten 'Bad file descriptor' sh -c "\"$convert\" \"$dir/blinker.rle\" >&-"
{ "$convert" --to cells "$dir/wide.rle" 2>"$dir/err"; echo $? >"$dir/code"; } | true
[ "$(cat "$dir/code")" = 1 ] || fail "a pipe whose reader has gone: exit $(cat "$dir/code"), not 1"
grep -q '^quorvin-convert: cannot write to standard output: Broken pipe$' "$dir/err" ||
  fail "no 'Broken pipe' for a pipe whose reader has gone ($(cat "$dir/err"))"

# Refusals: exit code 1, a message, nothing on standard output.
expect 1 "$convert" --size 256x256 "$dir/blinker.rle"
grep -q '65536 cells' "$dir/err" || fail "no message for too many cells"
[ -s "$dir/out" ] && fail "a refusal wrote output"
printf 'x = 2, y = 1, rule = B3/S23:K4,4\n2o!\n' >"$dir/klein.rle"
expect 1 "$convert" "$dir/klein.rle"
grep -q 'Klein bottle' "$dir/err" || fail "no message naming the Klein bottle"
expect 1 "$convert" "$dir/missing.rle"
grep -q 'cannot read' "$dir/err" || fail "no message for a missing file"

# Inputs that hold no pattern to read, or far too much: exit 1 and one line
# on standard error, in little memory. The memory cap is left out only for a
# binary that cannot start under it at all (a sanitizer build).
memory_kib=262144
if ! sh -c 'ulimit -v "$1" && "$2" --version' probe $memory_kib "$convert" >/dev/null 2>&1; then
  echo "note: this quorvin-convert cannot start within 256 MiB; inputs are checked uncapped"
  memory_kib=unlimited
fi
capped() {
  (ulimit -v $memory_kib && "$@")
}
# refused PATTERN COMMAND...: exit 1, one line on standard error matching PATTERN.
refused() {
  pattern=$1
  shift
  expect 1 capped "$@"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "not one line on standard error: $* ($(cat "$dir/err"))"
  grep -q "$pattern" "$dir/err" || fail "no '$pattern' for $* ($(cat "$dir/err"))"
}
mkdir "$dir/folder"
: >"$dir/empty.rle"
printf 'x = 65535, y = 65535\no!' >"$dir/huge-box.rle"
refused 'folder is a directory' "$convert" "$dir/folder"
refused 'cannot read /proc/self/mem' "$convert" /proc/self/mem
refused 'larger than 16 MiB' "$convert" /dev/zero
refused 'standard input is larger than 16 MiB' sh -c "yes | \"$convert\" -"
refused 'larger than 16 MiB; write it as RLE' "$convert" --to cells "$dir/huge-box.rle"
refused 'no pattern in standard input' sh -c "\"$convert\" - <&-"
refused 'no pattern in standard input' sh -c "\"$convert\" - <\"$dir/folder\""
refused "no pattern in $dir/empty.rle" "$convert" "$dir/empty.rle"
# Up to the limit, even a file of millions of short lines is read in little memory.
yes '!' | head -c 16000000 >"$dir/comments.cells"
expect 0 capped "$convert" --to rle "$dir/comments.cells"

# A named pipe nobody writes to reads as empty, at once; a pipe named with a
# writer on it (as a shell's <(...) gives) is read to its end.
mkfifo "$dir/pipe"
expect 1 "$convert" "$dir/pipe"
grep -q 'no pattern in' "$dir/err" || fail "a pipe without a writer: $(cat "$dir/err")"
expect 0 sh -c "cat \"$dir/blinker.rle\" | \"$convert\" --size 3x3 /dev/stdin"
cmp -s "$dir/out" "$dir/expected.wld" || fail "a pipe with a writer: the world differs"

# Standard output needs no temporary directory.
expect 0 env TMPDIR=/nonexistent "$convert" "$dir/blinker.rle"
grep -q '^159	: World size X' "$dir/out" || fail "no world written with TMPDIR=/nonexistent ($(cat "$dir/err"))"

# A full file system: the old file stays whole, with or without another link,
# and nothing is left behind. Needs a small file system of its own.
mkdir "$dir/full"
if mount -t tmpfs -o size=64k tmpfs "$dir/full" 2>/dev/null; then
  printf 'old world\r\n' >"$dir/full/plain.wld"
  printf 'old world\r\n' >"$dir/full/linked.wld"
  ln "$dir/full/linked.wld" "$dir/full/link.wld"
  dd if=/dev/zero of="$dir/full/filler" bs=1k 2>/dev/null
  for name in plain linked; do
    expect 1 "$convert" --size 255x255 -o "$dir/full/$name.wld" "$dir/blinker.rle"
    grep -q "cannot write $dir/full/$name.wld: " "$dir/err" || fail "no message for a full disk ($(cat "$dir/err"))"
    [ "$(cat "$dir/full/$name.wld")" = "$(printf 'old world\r')" ] || fail "a full disk damaged $name.wld"
  done
  [ "$(ls "$dir/full" | tr '\n' ' ')" = "filler link.wld linked.wld plain.wld " ] ||
    fail "a full disk left files behind: $(ls "$dir/full")"
  umount "$dir/full"
else
  echo "note: no small file system could be mounted; the full-disk check did not run"
fi

# A file the user may not read, as an unprivileged user.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  cp "$dir/blinker.rle" "$dir/secret.rle"
  chmod 600 "$dir/secret.rle"
  expect 1 setpriv --reuid=65534 --regid=65534 --clear-groups "$convert" "$dir/secret.rle"
  grep -q 'Permission denied' "$dir/err" || fail "no message for an unreadable file ($(cat "$dir/err"))"
  expect 1 setpriv --reuid=65534 --regid=65534 --clear-groups "$convert" -o "$dir/out.wld" "$dir/blinker.rle"
  grep -q 'cannot write' "$dir/err" || fail "no message for an unwritable directory ($(cat "$dir/err"))"
fi

[ "$failures" -eq 0 ] || exit 1
echo "all quorvin-convert command line checks passed"
