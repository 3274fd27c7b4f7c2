#!/bin/sh
# Runs the link command given after the report's name, and keeps what it
# printed in the report: with -sASYNCIFY_ADVISE, the list of the functions
# Asyncify instruments and why, which the tests check. Everything else the
# link prints is shown as usual.
set -u
report=$1
shift
"$@" > "$report.new" 2>&1
status=$?
# The report's lines come from several threads and may run into each other;
# its function names are escaped (\20 for a blank, \28 for a parenthesis).
grep -v -e '\[asyncify\]' -e 'can change the state' -e '\\[0-9][0-9a-f]' -e '^$' "$report.new" >&2
mv "$report.new" "$report"
exit "$status"
