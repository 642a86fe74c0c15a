#!/usr/bin/env bash
# What a user of the release build gets, checked from outside the source tree:
#   1. the engine installed into a scratch prefix, and the example games built out of tree against
#      that prefix alone, beacons then run headless until it has drawn frames and saved; the
#      installed headers compiled one by one without SDL, and a small program that uses SDL beside
#      the engine built against the prefix and run;
#   2. the Debian package installed on this machine (through sudo unless root), and the installed
#      game started from another directory under Xvfb: plant, quit, and the save file compared
#      byte for byte.
# Needs the release build done (scripts/test.sh does it first).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release
scratch=$(mktemp -d /tmp/tarvelune-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

echo "== engine package: the example game built against the installed engine"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$root/examples/beacons" -B "$scratch/beacons" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/beacons" -j "$(nproc)" >/dev/null
mkdir "$scratch/beacons-run"
(cd "$scratch/beacons-run" && SDL_VIDEODRIVER=offscreen BEACONS_QUIT_AFTER_FRAMES=30 "$scratch/beacons/beacons")
expected_beacons=$'{\n    "beacons": [\n        [\n            4,\n            4\n        ]\n    ]\n}'
printf '%s' "$expected_beacons" | cmp - "$scratch/beacons-run/beacons.json"
# The README's smallest game, built against the same prefix.
cmake -S "$root/examples/minimal" -B "$scratch/minimal" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/minimal" -j "$(nproc)" >/dev/null

echo "== engine package: its headers stand alone and need no SDL; a game may still use SDL beside it"
# Each header compiled on its own, with the prefix's include path alone: SDL's is not given.
if grep -rlE '#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL' "$scratch/prefix/include"; then
  echo "an installed header includes SDL" >&2
  exit 1
fi
(cd "$scratch/prefix/include" && find tarvelune -name '*.hpp' -print0) |
  xargs -0 -P "$(nproc)" -I{} sh -c 'printf "#include <%s>\n" "$1" |
    ${CXX:-c++} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$2" -x c++ -' sh {} "$scratch/prefix/include"
cmake -S "$root/tests/install/sdl_beside_engine" -B "$scratch/sdl_beside_engine" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/sdl_beside_engine" -j "$(nproc)" >/dev/null
SDL_VIDEODRIVER=offscreen "$scratch/sdl_beside_engine/sdl_beside_engine"

echo "== Debian package: the installed game, started from another directory"
(cd "$build" && rm -f ./*.deb && cpack >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --reinstall "$build"/tarvelune_*_amd64.deb >/dev/null
[ "$(command -v tarvelune)" = /usr/bin/tarvelune ]
desktop-file-validate /usr/share/applications/tarvelune.desktop
mkdir "$scratch/farm"
cd "$scratch/farm"
xvfb-run -a -s '-screen 0 1280x720x24' bash -euo pipefail -c '
  tarvelune & game=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --name "^Tarvelune$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the installed game showed no window" >&2; exit 1; }
  xdotool windowfocus --sync "$window" key --delay 50 e Escape
  wait "$game"
'
expected_farm=$'{\n    "score_eco": 100.0,\n    "plantes": [\n        {\n            "pos": [\n                5,\n                5\n            ],\n            "nom": "Tournesol"\n        }\n    ]\n}'
printf '%s' "$expected_farm" | cmp - "$scratch/farm/data/historique.json"
echo "install checks passed"
