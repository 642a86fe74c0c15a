#!/usr/bin/env bash
# Sets up what is missing, builds the game in release mode and starts it in the current directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release --target tarvelune -j "$(nproc)" >/dev/null
exec "$root/build/release/tarvelune"
