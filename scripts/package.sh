#!/usr/bin/env bash
# Builds the release and makes the Debian package
# build/package/quorvin_VERSION_ARCH.deb with CPack, in a build tree of its
# own (build/package/tree) so that the other builds stay as they are.
#
# The compiler and linker flags are Debian's hardening flags. Nothing may tie
# the binaries to this machine's processor: the step and redraw kernels
# choose their instructions at run time, so the package runs on any x86-64
# processor as long as no -march=native (or any other instruction-set flag)
# reaches the build; scripts/check-portable.sh checks the flags and the
# programs' instructions before the package is made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build/package
tree=$out/tree

"$top/scripts/install-deps.sh" package

cd "$top"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The prefix the package installs into, so that the program knows it.
cmake -S "$top" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUORVIN_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DQUORVIN_DEBIAN_PACKAGE=ON -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" > /dev/null

cmake --build "$tree" -j"$(nproc)"
"$top/scripts/check-portable.sh" "$tree"
rm -f "$out"/quorvin_*.deb
cpack --config "$tree/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; exit 1; }
ls "$out"/quorvin_*.deb
