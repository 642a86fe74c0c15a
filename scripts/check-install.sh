#!/usr/bin/env bash
# What a user of the release build gets, checked from outside the source tree:
#   1. the engine installed into a scratch prefix, and the example game built out of tree against
#      that prefix alone, then run headless until it has drawn frames and saved, played under
#      Xvfb (a click on a tile, Space, Escape, the save compared), and run without its atlas; the installed
#      headers compiled one by one without SDL, and a small program that uses SDL beside the
#      engine built against the prefix and run;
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
expected_beacons=$'{\n    "beacons": [\n        [\n            14,\n            14\n        ]\n    ]\n}'
printf '%s' "$expected_beacons" | cmp - "$scratch/beacons-run/beacons.json"

echo "== engine package: the example game played under Xvfb, its atlas found beside it"
# Return takes the title off; then a click on the centre of cell (18, 14)'s tile (the view is
# centred on cell (14, 14), at pixel (480, 270) of the 960 x 540 window; each cell along x is 32
# pixels right and 16 down), Space at the cursor, Escape.
mkdir "$scratch/beacons-play"
(cd "$scratch/beacons-play" && xvfb-run -a -s '-screen 0 1280x720x24' bash -euo pipefail -c '
  # The click comes moments after the focus, which SDL would take as the focusing click.
  SDL_MOUSE_FOCUS_CLICKTHROUGH=1 "$1" & game=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --name "^Beacons$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the example game showed no window" >&2; exit 1; }
  xdotool windowfocus --sync "$window" key Return mousemove --window "$window" --sync 608 334 click 1 \
    key --delay 50 space Escape
  wait "$game"
' sh "$scratch/beacons/beacons")
expected_played=$'{\n    "beacons": [\n        [\n            18,\n            14\n        ],\n        [\n            14,\n            14\n        ]\n    ]\n}'
printf '%s' "$expected_played" | cmp - "$scratch/beacons-play/beacons.json"
# Moved away from its atlas, the game says which file it lacks, on one line, and plays nothing.
mkdir "$scratch/beacons-alone"
cp "$scratch/beacons/beacons" "$scratch/beacons-alone/"
status=0
(cd "$scratch/beacons-alone" && SDL_VIDEODRIVER=offscreen ./beacons 2>"$scratch/beacons-alone.err") || status=$?
[ "$status" -eq 1 ] || { echo "beacons without its atlas ended with status $status" >&2; exit 1; }
printf 'beacons: cannot load "%s": No such file or directory\n' "$scratch/beacons-alone/beacons.png" |
  cmp - "$scratch/beacons-alone.err"
[ ! -e "$scratch/beacons-alone/beacons.json" ]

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
