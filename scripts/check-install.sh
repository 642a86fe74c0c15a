#!/usr/bin/env bash
# What a user of the release build gets, checked from outside the source tree:
#   1. the engine installed into a scratch prefix (with a space in its name, which the menu entry
#      must quote), and the example games built out of tree against that prefix alone (the
#      smallest one played under Xvfb with a click and keys, its save compared); beacons
#      run headless until it has drawn frames and saved, played under Xvfb (a click on a tile,
#      Space, Escape, the save compared), and run without its atlas; the installed headers
#      compiled one by one without SDL, none of them internal, and a small program that uses SDL
#      beside the engine built against the prefix and run; the harbour and the guide's stroll, games
#      on a map made in Tiled, built and played the same way, and the map tool of the prefix run;
#   2. the menu's launcher from that prefix, with a stand-in for the game: the folder it starts
#      the game in, for each way XDG_DATA_HOME and HOME can be set, and its failures (a dangling
#      link on the way, a folder that is not the user's alone);
#   3. the Debian packages, with the API reference built first: lintian, appstreamcli and
#      desktop-file-validate find no error and no warning in them;
#   4. the packages installed on this machine (through sudo unless root), and the installed game
#      played under Xvfb twice: started from a terminal in another directory, and started the way
#      the menu starts it, through the desktop entry's Exec line with a scratch home and data
#      directory. Each time: plant, quit, and the save file compared byte for byte where it must
#      be. And the example game built once more, on the engine as tarvelune-dev installs it.
# Needs the release build done (scripts/test.sh does it first).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release
source "$root/tests/support/xvfb.sh"
make_scratch tarvelune-install
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
fail() { echo "check-install: $*" >&2; exit 1; }

# play [--class CLASS] TITLE ACTION... -- COMMAND...: runs COMMAND under an Xvfb of its own, waits
# for its window titled TITLE (and of class CLASS, what a desktop matches StartupWMClass with),
# focuses it, sends it the xdotool ACTIONs (WINDOW stands for the window), and waits for the game
# to end. Whatever it prints fails the check: a game prints nothing in normal play.
export GAME_OUT
play() {
  local class=
  if [ "$1" = --class ]; then class=$2; shift 2; fi
  GAME_OUT=$(mktemp "$scratch/game-output-XXXXXX")
  PLAY_CLASS=$class run_in_xvfb bash -euo pipefail -c '
    source "$1"; shift
    title=$1; shift
    actions=()
    while [ "$1" != -- ]; do actions+=("$1"); shift; done
    shift
    # A click moments after the focus would be taken by SDL as the click that focused the window.
    SDL_MOUSE_FOCUS_CLICKTHROUGH=1 "$@" >"$GAME_OUT" 2>&1 & game=$!
    window=$(wait_for_window ${PLAY_CLASS:+--class "$PLAY_CLASS"} "$title") ||
      { echo "$1 showed no window titled $title${PLAY_CLASS:+ of class $PLAY_CLASS}" >&2; exit 1; }
    xdotool windowfocus --sync "$window" "${actions[@]//WINDOW/$window}"
    wait "$game"
  ' play "$root/tests/support/xvfb.sh" "$@"
  [ ! -s "$GAME_OUT" ] || fail "$* wrote: $(cat "$GAME_OUT")"
}

echo "== engine package: the example game built against the installed engine"
prefix="$scratch/the prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$root/examples/beacons" -B "$scratch/beacons" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/beacons" -j "$(nproc)" >/dev/null
mkdir "$scratch/beacons-run"
(cd "$scratch/beacons-run" && SDL_VIDEODRIVER=offscreen BEACONS_QUIT_AFTER_FRAMES=30 "$scratch/beacons/beacons")
expected_beacons=$'{\n    "beacons": [\n        [\n            14,\n            14\n        ]\n    ]\n}'
printf '%s' "$expected_beacons" | cmp - "$scratch/beacons-run/beacons.json"
# The engine guide's smallest game, built against the same prefix.
cmake -S "$root/examples/minimal" -B "$scratch/minimal" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/minimal" -j "$(nproc)" >/dev/null
# Played as the guide says: a click on the stone at the view's top (cell 0, 0, whose tile hangs
# from pixel (400, 120) of the 800 x 480 window), Space, Escape; two lamps lit and saved.
mkdir "$scratch/minimal-play"
(cd "$scratch/minimal-play" &&
  play Lamps mousemove --window WINDOW --sync 400 136 click 1 key --delay 50 space Escape -- "$scratch/minimal/lamps")
printf '{\n    "lamps": 2\n}' | cmp - "$scratch/minimal-play/lamps.json" || fail "the smallest game saved another count"

echo "== engine package: the games on a map made in Tiled, and the map tool, against the installed engine"
for game in harbour stroll; do
  cmake -S "$root/examples/$game" -B "$scratch/$game" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$scratch/$game" -j "$(nproc)" >/dev/null
done
harbour_save() {  # the keeper's cell, then each crate's, as the harbour writes its file
  local text=$'{\n    "harbour": {\n        "keeper": [\n            '"$1"$',\n            '"$2"$'\n        ],\n        "crates": '
  shift 2
  if [ $# -eq 0 ]; then printf '%s[]\n    }\n}' "$text"; return; fi
  text+=$'[\n'
  while [ $# -gt 0 ]; do
    text+=$'            [\n                '"$1"$',\n                '"$2"$'\n            ]'
    shift 2
    [ $# -eq 0 ] && text+=$'\n' || text+=$',\n'
  done
  printf '%s        ]\n    }\n}' "$text"
}
mkdir "$scratch/harbour-run" "$scratch/harbour-play" "$scratch/stroll-play"
(cd "$scratch/harbour-run" && SDL_VIDEODRIVER=offscreen HARBOUR_QUIT_AFTER_FRAMES=30 "$scratch/harbour/harbour")
harbour_save 10 8 11 9 | cmp - "$scratch/harbour-run/harbour.json" || fail "the harbour run headless saved another quay"
# A click on the centre of cell (12, 7)'s tile (the view of 960 x 540 is centred on the keeper at
# (10, 8), then kept over the map, which puts that centre at (576, 315)), S walks the keeper down
# the screen onto the sand, Escape.
(cd "$scratch/harbour-play" &&
  play Harbour mousemove --window WINDOW --sync 576 315 click 1 key --delay 50 s Escape -- "$scratch/harbour/harbour")
harbour_save 11 9 12 7 | cmp - "$scratch/harbour-play/harbour.json" || fail "the harbour played saved another quay"
# Stroll: S onto the sand, S again stopped by the water, Escape.
(cd "$scratch/stroll-play" && play Stroll key --delay 50 s s Escape -- "$scratch/stroll/stroll")
printf '{\n    "at": [\n        11,\n        9\n    ]\n}' | cmp - "$scratch/stroll-play/stroll.json" ||
  fail "the stroll saved another place"
# Moved away from its map, the harbour says which file it lacks, on one line, and plays nothing.
mkdir "$scratch/harbour-alone"
cp "$scratch/harbour/harbour" "$scratch/harbour-alone/"
status=0
(cd "$scratch/harbour-alone" && SDL_VIDEODRIVER=offscreen ./harbour 2>"$scratch/harbour-alone.err") || status=$?
[ "$status" -eq 1 ] || fail "the harbour without its map ended with status $status"
printf 'harbour: cannot load "%s": No such file or directory\n' "$scratch/harbour-alone/harbour.tmx" |
  cmp - "$scratch/harbour-alone.err"
# The map tool of the prefix draws the harbour's thumbnail, a PNG, saying nothing.
"$prefix/bin/tarvelune-map" render "$root/examples/harbour/assets/harbour.tmx" "$scratch/harbour.png" --scale 0.5 \
  >"$scratch/map-tool.out" 2>&1
[ ! -s "$scratch/map-tool.out" ] || fail "tarvelune-map wrote: $(cat "$scratch/map-tool.out")"
[ "$(head -c 8 "$scratch/harbour.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "tarvelune-map wrote no PNG file"

echo "== engine package: the example game played under Xvfb, its atlas found beside it"
# Return takes the title off; then a click on the centre of cell (18, 14)'s tile (the view is
# centred on cell (14, 14), at pixel (480, 270) of the 960 x 540 window; each cell along x is 32
# pixels right and 16 down), Space at the cursor, Escape.
mkdir "$scratch/beacons-play"
(cd "$scratch/beacons-play" &&
  play Beacons key Return mousemove --window WINDOW --sync 608 334 click 1 key --delay 50 space Escape \
    -- "$scratch/beacons/beacons")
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
if grep -rlE '#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL' "$prefix/include"; then
  fail "an installed header includes SDL"
fi
# Nor does one name an SDL type outside its comments: a game sees the engine's own types only.
if grep -rnE '\bSDL_[A-Z]' "$prefix/include" | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|/\*|\*)'; then
  fail "an installed header names an SDL type"
fi
(cd "$prefix/include" && find tarvelune -name '*.hpp' -print0) |
  xargs -0 -P "$(nproc)" -I{} sh -c 'printf "#include <%s>\n" "$1" |
    ${CXX:-c++} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$2" -x c++ -' sh {} "$prefix/include"
# Nothing of a part's internal/ folder is installed.
if find "$prefix/include" -path '*/internal/*' | grep -q .; then
  fail "internal headers are installed: $(find "$prefix/include" -path '*/internal/*' | head -n 3)"
fi
cmake -S "$root/tests/install/sdl_beside_engine" -B "$scratch/sdl_beside_engine" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$scratch/sdl_beside_engine" -j "$(nproc)" >/dev/null
SDL_VIDEODRIVER=offscreen "$scratch/sdl_beside_engine/sdl_beside_engine"

# The command of a desktop entry's Exec line, as a launcher runs it, into the array `command`.
# The entry's quoting is the shell's double quoting once the string escapes (\\) and %% are
# undone; the entries checked here have no field codes.
desktop_exec() {
  local line
  line=$(grep -m 1 '^Exec=' "$1") || fail "$1 has no Exec line"
  line=${line#Exec=}
  line=${line//\\\\/\\}
  line=${line//%%/%}
  eval "command=($line)"
}

echo "== the menu's launcher: the folder it starts the game in"
desktop_exec "$prefix/share/applications/org.tarvelune.Tarvelune.desktop"
[ "${command[*]}" = "$prefix/libexec/tarvelune/tarvelune-menu" ] ||
  fail "the menu entry runs '${command[*]}', not the prefix's launcher"
# A stand-in for the game says where it was started.
printf '#!/bin/sh\npwd >"$LAUNCHER_CHECK_OUT"\n' >"$prefix/games/tarvelune"
launcher_home="$scratch/home"
odd_data="$scratch/odd/-data h'ome"
mkdir -p "$launcher_home" "$scratch/odd" "$scratch/cwd"
: >"$scratch/a-file"
ln -s "$scratch/nowhere" "$scratch/dangling"
mkdir -p "$scratch/open/tarvelune"
chmod 777 "$scratch/open/tarvelune"
# One run of the launcher: XDG_DATA_HOME ("unset" for none), HOME ("unset" for none), then the
# folder the game must start in, or "fails: <words of the one line on stderr>"; the rest of the
# arguments run it as another user.
launcher_case() {
  local xdg=$1 home=$2 expected=$3 status=0 case=" (XDG_DATA_HOME=$1 HOME=$2)"
  shift 3
  local env=(env -u XDG_DATA_HOME -u HOME LC_ALL=C LAUNCHER_CHECK_OUT="$scratch/started-in")
  [ "$xdg" = unset ] || env+=(XDG_DATA_HOME="$xdg")
  [ "$home" = unset ] || env+=(HOME="$home")
  rm -f "$scratch/started-in"
  (cd "$scratch/cwd" && "$@" "${env[@]}" "${command[@]}" >"$scratch/out" 2>"$scratch/err") || status=$?
  [ ! -s "$scratch/out" ] || fail "the launcher wrote on stdout$case"
  if [ "${expected#fails: }" != "$expected" ]; then
    [ "$status" -eq 1 ] || fail "the launcher exited with $status, not 1$case"
    [ ! -e "$scratch/started-in" ] || fail "the launcher started the game$case"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "the launcher wrote other than one line$case"
    grep -qF "tarvelune: ${expected#fails: }" "$scratch/err" ||
      fail "the launcher said '$(cat "$scratch/err")'$case"
  else
    [ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] ||
      fail "the launcher failed with $status: $(cat "$scratch/err")$case"
    [ "$(cat "$scratch/started-in")" = "$expected" ] ||
      fail "the game was started in $(cat "$scratch/started-in"), not $expected$case"
  fi
  [ -z "$(ls -A "$scratch/cwd")" ] || fail "the launcher created something in its own folder$case"
}
while IFS='|' read -r xdg home expected; do
  launcher_case "$xdg" "$home" "$expected"
done <<EOF
$scratch/data|$launcher_home|$scratch/data/tarvelune
unset|$launcher_home|$launcher_home/.local/share/tarvelune
|$launcher_home|$launcher_home/.local/share/tarvelune
relative/data|$launcher_home|$launcher_home/.local/share/tarvelune
$odd_data|$launcher_home|$odd_data/tarvelune
$scratch/a-file/data|$launcher_home|fails: cannot create the farm's folder $scratch/a-file/data/tarvelune: Not a directory
$scratch/dangling|$launcher_home|fails: cannot create the farm's folder $scratch/dangling/tarvelune: $scratch/dangling is a symbolic link to $scratch/nowhere, which does not exist
$scratch/dangling/data|$launcher_home|fails: cannot create the farm's folder $scratch/dangling/data/tarvelune: $scratch/dangling is a symbolic link to $scratch/nowhere, which does not exist
$scratch/open|$launcher_home|fails: the farm's folder $scratch/open/tarvelune may be written by other users
unset|unset|fails: no folder for the farm
relative/data|relative|fails: no folder for the farm
EOF
# Root ignores permissions: the folders a user may not make or enter, as the user nobody.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$scratch"
  mkdir -m 700 "$scratch/locked"
  mkdir -p "$scratch/shut/tarvelune"
  chmod 0 "$scratch/shut/tarvelune"
  nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  launcher_case "$scratch/locked/data" "$launcher_home" \
    "fails: cannot create the farm's folder $scratch/locked/data/tarvelune: Permission denied" "${nobody[@]}"
  launcher_case "$scratch/shut" "$launcher_home" \
    "fails: cannot enter the farm's folder $scratch/shut/tarvelune: Permission denied" "${nobody[@]}"
  # Another user's folder that anyone may write is not the user's private one.
  mkdir -p "$scratch/theirs/tarvelune"
  chown 65534:65534 "$scratch/theirs/tarvelune"
  chmod 1777 "$scratch/theirs/tarvelune"
  launcher_case "$scratch/theirs" "$launcher_home" \
    "fails: the farm's folder $scratch/theirs/tarvelune belongs to user nobody, not to you"
fi
# The folders it made are the user's own, as the XDG base directory rules ask.
[ "$(stat -c %a "$scratch/data" "$scratch/data/tarvelune" "$launcher_home/.local")" = $'700\n700\n700' ] ||
  fail "the launcher made folders others may read"

echo "== Debian packages: lintian, appstreamcli and desktop-file-validate"
cmake --build "$build" --target docs >/dev/null
(cd "$build" && rm -f ./*.deb && cpack >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$build"/tarvelune_*_amd64.deb "$build"/tarvelune-dev_*_amd64.deb)
# lintian advises against running as root; it only needs to read the packages.
lintian=(lintian)
[ "$(id -u)" -ne 0 ] || lintian=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp lintian)
"${lintian[@]}" --fail-on error,warning --info "${debs[@]}"
for deb in "${debs[@]}"; do
  tree="$scratch/tree/$(basename "$deb" .deb)"
  mkdir -p "$tree"
  dpkg-deb -x "$deb" "$tree"
done
game_tree=$(echo "$scratch"/tree/tarvelune_*)
# validate-tree also checks the metadata against the desktop entry it names.
appstreamcli validate-tree --no-net "$game_tree" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli found faults in the game's metadata"; }
! grep -q '^ *[EW]:' "$scratch/appstream.log" ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli warned about the game's metadata"; }
desktop-file-validate "$game_tree/usr/share/applications/org.tarvelune.Tarvelune.desktop"
[ "$(lexgrog "$game_tree/usr/share/man/man6/tarvelune.6.gz")" != "" ] || fail "the game has no manual page"
dev_tree=$(echo "$scratch"/tree/tarvelune-dev_*)
[ -x "$dev_tree/usr/bin/tarvelune-map" ] || fail "tarvelune-dev has no tarvelune-map"
[ "$(lexgrog "$dev_tree/usr/share/man/man1/tarvelune-map.1.gz")" != "" ] || fail "tarvelune-map has no manual page"
[ -s "$(echo "$scratch"/tree/tarvelune-dev_*)/usr/share/doc/tarvelune-dev/html/index.html" ] ||
  fail "tarvelune-dev has no API reference"

echo "== the installed game, started from a terminal and from the menu"
# Other builds on this machine may be installing packages too: wait for dpkg rather than fail.
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=300 \
  --reinstall "${debs[@]}" >/dev/null
[ "$(PATH=$PATH:/usr/games command -v tarvelune)" = /usr/games/tarvelune ]
# The map tool as tarvelune-dev installs it, on the PATH: its one line for a map it cannot use.
status=0
(cd "$scratch" && tarvelune-map render no-such.tmx out.png 2>"$scratch/map-tool.err") || status=$?
[ "$status" -eq 1 ] || fail "tarvelune-map ended with status $status for a missing map"
printf 'tarvelune-map: cannot load "no-such.tmx": No such file or directory\n' | cmp - "$scratch/map-tool.err"
# The engine as tarvelune-dev installs it (stripped as Debian strips) still builds a game.
cmake -S "$root/examples/beacons" -B "$scratch/beacons-deb" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
[ "$(grep '^Tarvelune_DIR:' "$scratch/beacons-deb/CMakeCache.txt")" = 'Tarvelune_DIR:PATH=/usr/lib/cmake/Tarvelune' ] ||
  fail "the example game did not find the engine of tarvelune-dev"
cmake --build "$scratch/beacons-deb" -j "$(nproc)" >/dev/null
mkdir "$scratch/beacons-deb-run"
(cd "$scratch/beacons-deb-run" && SDL_VIDEODRIVER=offscreen BEACONS_QUIT_AFTER_FRAMES=30 "$scratch/beacons-deb/beacons")
printf '%s' "$expected_beacons" | cmp - "$scratch/beacons-deb-run/beacons.json"

# Runs a command under Xvfb as a player would: waits for the game's window, plants a sunflower
# and quits. The game must end with status 0 having written nothing on stdout or stderr.
plant_and_quit() { play --class tarvelune Tarvelune key --delay 50 e Escape -- "$@"; }
expected_farm=$'{\n    "score_eco": 100.0,\n    "plantes": [\n        {\n            "pos": [\n                5,\n                5\n            ],\n            "nom": "Tournesol"\n        }\n    ]\n}'

mkdir "$scratch/farm"
(cd "$scratch/farm" && PATH=$PATH:/usr/games plant_and_quit tarvelune)
printf '%s' "$expected_farm" | cmp - "$scratch/farm/data/historique.json"

# From the menu: with XDG_DATA_HOME, then with only HOME. The farm must be in the game's own
# folder of the data directory and nothing anywhere else.
desktop_exec /usr/share/applications/org.tarvelune.Tarvelune.desktop
mkdir "$scratch/menu-cwd" "$scratch/menu-home" "$scratch/menu-home-only"
(cd "$scratch/menu-cwd" && HOME="$scratch/menu-home" XDG_DATA_HOME="$scratch/menu-data" plant_and_quit "${command[@]}")
printf '%s' "$expected_farm" | cmp - "$scratch/menu-data/tarvelune/data/historique.json"
[ -z "$(ls -A "$scratch/menu-home")" ] || fail "the game started from the menu wrote in HOME"
(cd "$scratch/menu-cwd" && unset XDG_DATA_HOME && HOME="$scratch/menu-home-only" plant_and_quit "${command[@]}")
printf '%s' "$expected_farm" | cmp - "$scratch/menu-home-only/.local/share/tarvelune/data/historique.json"
[ -z "$(ls -A "$scratch/menu-cwd")" ] || fail "the game started from the menu wrote in its working folder"
echo "install checks passed"
