#!/usr/bin/env bash
# Sets up what is missing, builds the game in release mode and starts it in the current directory,
# which is where it keeps its farm (data/historique.json): run it from wherever the farm should be.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
# CMake reads its presets from the working directory, so the build runs from the source tree.
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release --target tarvelune -j "$(nproc)" >/dev/null
)
exec "$root/build/release/tarvelune"
