# shellcheck shell=bash
# The files an installation holds, relative to its prefix: exactly what
# `cmake --install` lays out (tests/install), and what the Debian package
# holds besides Debian's own files (tests/package).

# expected_files <source dir> <with quorvin: 0 or 1>: prints them, one a line.
expected_files() {
  local source=$1 with_quorvin=$2 world
  printf '%s\n' bin/quorvin-convert share/man/man1/quorvin-convert.1
  if [ "$with_quorvin" == 1 ]; then
    printf '%s\n' bin/quorvin share/man/man1/quorvin.1 share/applications/quorvin.desktop \
      share/icons/hicolor/scalable/apps/quorvin.svg \
      share/metainfo/org.example.quorvin.metainfo.xml
  fi
  for world in "$source"/worlds/*.wld; do
    echo "share/quorvin/worlds/$(basename "$world")"
  done
}
