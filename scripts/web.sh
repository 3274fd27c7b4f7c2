#!/usr/bin/env bash
# The browser version of Quorvin.
#   web.sh build   builds the site (the page, the program on WebAssembly SIMD and the
#                  portable one, the converter, the compressed copies) into build/web/site/,
#                  and the step's benchmark on WebAssembly (bench/web_step_bench.sh)
#   web.sh         builds it and serves it on http://127.0.0.1:8000/ (or the port in PORT)
#   web.sh test    builds it, checks what Asyncify instruments
#                  (tests/web/asyncify_check.sh) and tests it in Debian's
#                  Chromium, Firefox ESR and WebKitGTK against the native
#                  program (tests/web/browser_test.mjs); ENGINES=chromium,firefox,webkit
#                  chooses the engines (all three by default)
# Installs what it needs through scripts/install-deps.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
command=${1:-serve}
if [[ $command != build && $command != serve && $command != test ]]; then
  echo "usage: $0 [build|serve|test]" >&2
  exit 2
fi

"$top/scripts/install-deps.sh" web

build="$top/build/web"
# Its JavaScript optimizer needs the acorn module, which Debian keeps with
# its other Node.js modules; the Node.js on PATH may not look there.
acorn_dir=$(dpkg -L node-acorn | grep -m1 '/acorn$' || true)
if [[ -n $acorn_dir ]]; then
  export NODE_PATH="$(dirname "$acorn_dir")${NODE_PATH:+:$NODE_PATH}"
fi

emcmake cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVIN_BUILD_WEB=ON \
  -DQUORVIN_BUILD_SDL=OFF -DQUORVIN_BUILD_TESTS=OFF -DQUORVIN_BUILD_BENCH=OFF >/dev/null
# With the site, the step alone on WebAssembly for bench/web_step_bench.sh.
cmake --build "$build" --target quorvin_site step_alone_bench -j"$(nproc)"
echo "The site is in $build/site/"

if [[ $command == serve ]]; then
  port=${PORT:-8000}
  echo "Quorvin is served on http://127.0.0.1:$port/ (Ctrl+C stops it)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
fi

if [[ $command == test ]]; then
  "$top/tests/web/asyncify_check.sh" "$build/asyncify-report.txt"
  if [[ -f $build/portable/asyncify-report.txt ]]; then
    "$top/tests/web/asyncify_check.sh" "$build/portable/asyncify-report.txt"
  fi
  # The native program the page is compared with, built in the native test
  # build when there is one, else in a build of its own.
  native="$top/build/test"
  if [[ ! -f $native/CMakeCache.txt ]]; then
    "$top/scripts/install-deps.sh" test
    native="$top/build/web-reference"
    cmake -S "$top" -B "$native" -DCMAKE_BUILD_TYPE=Release -DQUORVIN_BUILD_SDL=OFF \
      -DQUORVIN_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$native" --target web_reference quorvin-convert -j"$(nproc)"
  # The drivers as the lock file pins them; none of them downloads a browser
  # or a driver (the variables say so to any that would).
  (cd "$top/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 \
    npm ci --no-audit --no-fund --loglevel=error)
  exec timeout 1800 node "$top/tests/web/browser_test.mjs" "$build/site" \
    "$native/tests/web/web_reference" "$native/src/convert/quorvin-convert"
fi
