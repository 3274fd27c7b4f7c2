#!/usr/bin/env bash
# Builds Quorvin (when needed) and runs it. With no arguments it opens a copy
# of the example world worlds/glider-gun.wld, kept in build/worlds/; otherwise
# the arguments go to the program.

# has_separator <name>: the name holds a character that ends the program's
# command-line word (a blank or a control character).
has_separator() { [[ $1 =~ [[:space:][:cntrl:]] ]]; }

# shortest_name <absolute path>: the shortest name that opens the file from
# the current directory, the path relative to it or the absolute one, so that
# the status line shows as much of the name as it can. A name the program
# would cut at a blank is taken only when the other one has a blank too.
shortest_name() {
  local absolute=$1 relative
  relative=$(realpath --relative-to=. -- "$absolute" 2> /dev/null) || relative=$absolute
  if has_separator "$relative" && ! has_separator "$absolute"; then
    echo "$absolute"
  elif has_separator "$absolute" && ! has_separator "$relative"; then
    echo "$relative"
  elif [ ${#relative} -le ${#absolute} ]; then
    echo "$relative"
  else
    echo "$absolute"
  fi
}

main() {
  set -euo pipefail
  local top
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
    set -- "$(shortest_name "$top/build/worlds/glider-gun.wld")"
  fi
  exec "$top/build/release/src/hosts/window/quorvin" "$@"
}

# Sourced (by its test), it only defines the functions.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  main "$@"
fi
