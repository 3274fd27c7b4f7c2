#!/usr/bin/env bash
# Checks Asyncify's report of the browser build (build/web/asyncify-report.txt,
# or the file given): the functions it instruments must include the waiting
# paths, or the report says nothing, and must leave out the generation step's
# kernels, where the step spends its time: they never wait, and would run
# slower instrumented. (NextGeneration itself is inlined into the run loop,
# which waits; should it stand alone, it must not be instrumented either.)
#   tests/web/asyncify_check.sh [REPORT]
set -euo pipefail
report=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build/web/asyncify-report.txt}
[[ -f $report ]] || { echo "asyncify_check: no report $report (scripts/web.sh build makes it)" >&2; exit 1; }
failed=0
for waits in 'quorvin::KeyPressed' 'quorvin::ReadKey' 'quorvin::RunLoop' 'quorvin::EditWorld'; do
  if ! grep -qF "$waits" "$report"; then
    echo "asyncify_check: $waits is not instrumented, so its waits cannot yield" >&2
    failed=1
  fi
done
for step in 'quorvin::NextGeneration' 'quorvin::step::' 'ApplyList' 'ListChangesOneByOne'; do
  if grep -qF "$step" "$report"; then
    echo "asyncify_check: the generation step ($step) is instrumented:" >&2
    grep -oF "$step" "$report" | head -3 >&2
    failed=1
  fi
done
[[ $failed == 0 ]] && echo "asyncify_check: the waits are instrumented, the generation step's kernels are not"
exit "$failed"
