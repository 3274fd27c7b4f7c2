#!/usr/bin/env bash
# Installs the Debian packages that the given purpose needs, when missing.
#   install-deps.sh run      what building and running the program takes
#   install-deps.sh package  that, plus what making the Debian package takes
#   install-deps.sh test     all that, plus the test, benchmark, window-test, install-test
#                            and package-test tools
#   install-deps.sh web      what building the browser version and testing it in real
#                            browsers takes (Emscripten, the acorn module its optimizer
#                            needs, the tools that make the site: brotli, gzip,
#                            rsvg-convert; Chromium, Firefox ESR, WebKitGTK's WebDriver
#                            with its MiniBrowser, and Xvfb for it)
# Uses apt-get as root, else through sudo; when neither can be used it prints
# the exact command to run and stops.
set -euo pipefail

purpose=${1:-run}
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)
if [[ $purpose == web ]]; then
  packages=(cmake make python3 emscripten node-acorn brotli gzip librsvg2-bin chromium firefox-esr
    webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb)
fi
if [[ $purpose == package || $purpose == test ]]; then
  packages+=(dpkg-dev file)
fi
if [[ $purpose == test ]]; then
  packages+=(googletest libgtest-dev libbenchmark-dev clang xvfb xdotool imagemagick x11-utils
    man-db desktop-file-utils libxml2-utils libclang-rt-14-dev libx11-dev lintian appstream acl)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

command_line="apt-get install -y ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  runner=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  runner=(sudo)
elif command -v sudo >/dev/null 2>&1 && [[ -t 0 ]]; then
  runner=(sudo)  # sudo asks for the password on the terminal
else
  echo "Quorvin needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root, then run this command again:" >&2
  echo "  sudo apt-get update && sudo $command_line" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${runner[@]}" apt-get update -qq
"${runner[@]}" apt-get install -y -qq "${missing[@]}"
