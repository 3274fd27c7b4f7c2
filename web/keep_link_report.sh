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
grep -v '^\[asyncify\]' "$report.new" >&2
mv "$report.new" "$report"
exit "$status"
