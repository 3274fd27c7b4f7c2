#!/usr/bin/env bash
# The layers' include rules (HACKING.md, "The layers"), checked on a source
# tree: no file includes a header of a layer above its own, nothing outside a
# host includes a host's headers or reaches into a private/ folder, and SDL,
# libpng and Emscripten are each seen by one file alone.
#
#   include_rules_test.sh SRC            checks the tree SRC (the repository's src/)
#   include_rules_test.sh --catches SRC  checks that the rules catch what they
#                                        forbid: each planted fault, in a copy of
#                                        SRC, must make the check fail
set -u

# A folder of src/ and the layers its files may not include.
rules=(
  "platform: vectors world display files setup driver convert hosts"
  "vectors: platform world display files setup driver convert hosts"
  "world: display files setup driver convert hosts"
  "display: files setup driver convert hosts"
  "files: display setup driver convert hosts"
  "setup: driver convert hosts"
  "driver: convert hosts"
  "convert: display setup driver hosts"
)
# A library's header and the one file that may include it.
only_files=(
  "SDL: hosts/window/window_host.cpp"
  "png: hosts/window/screenshot.cpp"
  "emscripten: hosts/page/page_host.cpp"
)

# Prints each broken rule of the tree $1; fails if there is any.
check() {
  local src=$1 broken=0 rule folder layers hits only header file
  for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    layers=${rule#*: }
    hits=$(grep -rnE "#include \"(${layers// /|})/" "$src/$folder")
    if [ -n "$hits" ]; then
      echo "src/$folder includes a layer above it:"$'\n'"$hits"
      broken=1
    fi
  done
  hits=$(grep -rn '#include "hosts/' "$src" --include='*.cpp' --include='*.h' --include='*.inc' |
         grep -v "^$src/hosts/")
  if [ -n "$hits" ]; then
    echo "a host's header included outside src/hosts:"$'\n'"$hits"
    broken=1
  fi
  hits=$(grep -rn '#include "[^"]*private/' "$src" --include='*.cpp' --include='*.h' --include='*.inc')
  if [ -n "$hits" ]; then
    echo "a private/ folder reached by its path (a host's own files name its headers alone):"$'\n'"$hits"
    broken=1
  fi
  for only in "${only_files[@]}"; do
    header=${only%%:*}
    file=${only#*: }
    hits=$(grep -rlE "#include <${header}[0-9]*[/._]" "$src" | sed "s|^$src/||" | sort)
    if [ "$hits" != "$file" ]; then
      echo "<$header...> should be included by $file alone, not by:"$'\n'"$hits"
      broken=1
    fi
  done
  return $broken
}

if [ "${1:-}" != --catches ]; then
  check "$1"
  exit
fi

# Each fault: a file of the copy and the sed command that puts it there.
src=$2
faults=(
  'platform/graphics.cpp|1i #include "world/world.h"'
  'vectors/vector_kernels.cpp|1i #include "platform/graphics.h"'
  'files/world_file.cpp|1i #include "display/cells.h"'
  'convert/convert_cli.cpp|1i #include "hosts/script/scripted_backend.h"'
  'driver/program.cpp|1i #include "hosts/window/private/screenshot.h"'
  'display/cells.cpp|1i #include <SDL2/SDL.h>'
  'hosts/window/window_host.cpp|/#include <SDL/d'
)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
missed=0
for fault in "${faults[@]}"; do
  file=${fault%%|*}
  edit=${fault#*|}
  rm -rf "$scratch/src"
  cp -r "$src" "$scratch/src"
  if [ ! -f "$scratch/src/$file" ]; then
    echo "FAIL: no src/$file to plant a fault in"
    missed=1
    continue
  fi
  sed -i "$edit" "$scratch/src/$file"
  if check "$scratch/src" > /dev/null; then
    echo "FAIL: the check passed after '$edit' on src/$file"
    missed=1
  else
    echo "ok: '$edit' on src/$file is caught"
  fi
done
exit $missed
