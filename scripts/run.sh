#!/usr/bin/env bash
# Builds Quorvin (when needed) and runs it. With no arguments it opens a copy
# of the example world worlds/glider-gun.wld, kept in build/worlds/; otherwise
# the arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh" run
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/release" -j"$(nproc)" --target quorvin quorvin-convert

if [[ $# -eq 0 ]]; then
  # A copy of the example, so that saving at the exit prompt (its default
  # answer is Y) leaves the shipped file as it is; a saved copy is kept.
  mkdir -p "$top/build/worlds"
  cp -n "$top/worlds/glider-gun.wld" "$top/build/worlds/"
  set -- "$top/build/worlds/glider-gun.wld"
fi
exec "$top/build/release/src/driver/quorvin" "$@"
