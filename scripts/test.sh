#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the sanitizer build's unit and window
# tests (under a private Xvfb, so the same command works with or without a display), the release
# build's tests, and a short fuzz run of the save-file loader.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"

jobs=$(nproc)
xvfb=(xvfb-run -a -s '-screen 0 1280x720x24')

cmake --preset debug
cmake --build --preset debug -j "$jobs"
"${xvfb[@]}" ctest --preset debug -j "$jobs"

cmake --preset release
cmake --build --preset release -j "$jobs"
"${xvfb[@]}" ctest --preset release -j "$jobs"

if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 60
fi
