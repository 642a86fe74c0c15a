#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the sanitizer build's unit and window
# tests (under a private Xvfb, so the same command works with or without a display), the release
# build's tests, the API reference, the installed engine, the Debian packages (which lintian,
# appstreamcli and desktop-file-validate must pass without an error or a warning) and the game
# installed from them, and a short fuzz run of the save-file loader and the map reader. This is what CI runs.
#
#   scripts/test.sh [--quick]
#
# --quick, for a fast loop while working: the release build and its tests but the player-level
# ones (label e2e), and nothing of the sanitizer build, the API reference, the packages or the
# fuzzer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
quick=false
case "${1-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"

jobs=$(nproc)
source "$root/tests/support/xvfb.sh"

# Root ignores file permissions, so the tests that need a read-only directory or an unreadable
# file (a save, an image, a map) skip themselves; run them once more as an unprivileged user.
as_another_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "build/$1/tests/core/core_tests" \
      --gtest_filter='*Permission*:*ReadOnly*' --gtest_brief=1
    setpriv --reuid=65534 --regid=65534 --clear-groups "build/$1/tests/graphics/graphics_tests" \
      --gtest_filter='*Unreadable*' --gtest_brief=1
    setpriv --reuid=65534 --regid=65534 --clear-groups "build/$1/tests/maps/maps_tests" \
      --gtest_filter='*Unreadable*' --gtest_brief=1
  fi
}

if $quick; then
  cmake --preset release
  cmake --build --preset release -j "$jobs"
  run_in_xvfb ctest --preset release -j "$jobs" -LE e2e
  as_another_user release
  exit 0
fi

cmake --preset debug
cmake --build --preset debug -j "$jobs"
run_in_xvfb ctest --preset debug -j "$jobs"
as_another_user debug

cmake --preset release
cmake --build --preset release -j "$jobs"
run_in_xvfb ctest --preset release -j "$jobs"
# The three games built for the web and played in headless Chromium, their pictures compared
# with the release build's.
run_in_xvfb "$root/tests/web/run.sh"
# The API reference: any doxygen warning fails the build.
cmake --build --preset release --target docs
# The installed engine with the example game built on it, and the Debian packages: checked, then
# installed and played from a terminal and from the menu.
"$root/scripts/check-install.sh"

if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 60
fi
