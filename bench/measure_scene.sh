#!/usr/bin/env bash
# What a game on a map pays, beside the farm, in one run under one Xvfb: the bench scene (a
# 64 x 64 town with hills, 500 objects, animated water, a walker and a line of text;
# bench/scene), the map viewer on that town (`tarvelune-map view`) and the farm (empty), each
# paced by its own 60 fps frame loop, measured from outside as a player runs it:
#   - scrolling: the arrows held Right, Left, Up, Down for 0.3 s each, twice over, at zoom 1 and
#     then, after two wheel steps down about the window's middle, at zoom 0.5 (the farm has no
#     zoom); CPU of the game and of Xvfb over the holds, divided by the frames the game showed;
#   - walking (the scene): D and A held in turn with the view still, the same way;
#   - at rest: nobody touches it for REST seconds (the scene's and the viewer's water moves); CPU a
#     second, and frames shown a second.
#
#   bench/measure_scene.sh [BUILD...]
#
# BUILD (default build/release) is a release build tree: its tarvelune, bench/scene/tarvelune_scene
# (with the scene.tmx it writes beside it), tools/map/tarvelune-map and the timing library
# bench/timing/libtarvelune_timing.so, preloaded into each program to count the frames it
# shows. With several builds (main's and a branch's, say), they are measured turn about in each
# round, so the machine's drift falls on all, and the table puts them side by side, each under
# its folder's name. ROUNDS (default 5) and REST (seconds, default 3) come from the environment.
# Prints the least of the rounds (the machine is shared: others only add) and the median. Needs xvfb-run and xdotool. Not a test: its figures depend on
# the machine.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=()
for build in "${@:-$root/build/release}"; do builds+=("$(realpath "$build")"); done
# label N: how build N is named in the table: nothing for a build alone, else its folder's name.
label() { [ ${#builds[@]} -eq 1 ] || echo "$(basename "${builds[$1]}"): "; }
for build in "${builds[@]}"; do
  for file in tarvelune bench/scene/tarvelune_scene bench/scene/scene.tmx tools/map/tarvelune-map \
    bench/timing/libtarvelune_timing.so; do
    [ -e "$build/$file" ] || { echo "measure_scene.sh: $build/$file is missing; build the release preset" >&2; exit 2; }
  done
done
source "$root/tests/support/xvfb.sh"
in_own_xvfb "${builds[@]}"
command -v xdotool >/dev/null || { echo "measure_scene.sh: xdotool is missing (scripts/install-deps.sh)" >&2; exit 2; }

rounds=${ROUNDS:-5}
rest=${REST:-3}
server_pid=$(own_xvfb_pid)
make_scratch tarvelune-scene
source "$root/bench/write_farm.sh"
source "$root/bench/cpu_time.sh"

# Frames the program has shown so far: the presents its timing log holds.
shown() { grep -c '^present' "$1" 2>/dev/null || true; }

# hold LOG KEY...: holds each key 0.3 s in turn; adds the CPU of the game and of Xvfb over the
# holds, and the frames shown, to g, x and f.
hold() {
  local log=$1 key g0 x0 f0
  shift
  for key in "$@"; do
    f0=$(shown "$log"); g0=$(cpu_ns "$game_pid"); x0=$(cpu_ns "$server_pid")
    xdotool keydown "$key"
    sleep 0.3
    xdotool keyup "$key"
    g=$((g + $(cpu_ns "$game_pid") - g0)); x=$((x + $(cpu_ns "$server_pid") - x0)); f=$((f + $(shown "$log") - f0))
    sleep 0.15
  done
}

# per_frame NAME: records "game_ms xvfb_ms frames" a frame under NAME, from g, x and f.
per_frame() {
  awk -v g="$g" -v x="$x" -v f="$f" 'BEGIN { if (f > 0) printf "%.4f %.4f %d\n", g / 1e6 / f, x / 1e6 / f, f; else print "nan nan 0" }' \
    >>"$scratch/$1"
}

# One run of one program of build number $1: PROGRAM KIND (farm, scene or viewer).
measure() {
  local n=$1 kind=$2 build=${builds[$1]} dir="$scratch/run-$RANDOM$RANDOM" title command=() t0 t1 g0 x0 f0
  mkdir -p "$dir"
  case $kind in
    farm) title=Tarvelune; command=("$build/tarvelune"); write_farm 0 "$dir/data/historique.json" ;;
    scene) title=Scene; command=("$build/bench/scene/tarvelune_scene") ;;
    viewer) title="tarvelune-map: scene.tmx"; command=("$build/tools/map/tarvelune-map" view "$build/bench/scene/scene.tmx") ;;
  esac
  local log=$dir/timing.log
  (cd "$dir" && LD_PRELOAD="$build/bench/timing/libtarvelune_timing.so" TARVELUNE_TIMING_LOG="$log" \
    exec "${command[@]}" >"$dir/stdout" 2>"$dir/stderr") &
  game_pid=$!
  end_at_exit "$game_pid"
  local window
  window=$(wait_for_window --while "$game_pid" "$title") || { echo "measure_scene.sh: no $kind window" >&2; exit 1; }
  focus_window "$window" 1275 715
  sleep 1

  # At rest.
  t0=$EPOCHREALTIME; f0=$(shown "$log"); g0=$(cpu_ns "$game_pid"); x0=$(cpu_ns "$server_pid")
  sleep "$rest"
  t1=$EPOCHREALTIME
  awk -v t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v g=$(($(cpu_ns "$game_pid") - g0)) \
    -v x=$(($(cpu_ns "$server_pid") - x0)) -v f=$(($(shown "$log") - f0)) \
    'BEGIN { printf "%.3f %.3f %.2f\n", g / 1e6 / t, x / 1e6 / t, f / t }' >>"$scratch/$n.$kind.rest"

  g=0 x=0 f=0
  hold "$log" Right Left Up Down Right Left Up Down
  per_frame "$n.$kind.scroll1"
  if [ "$kind" = scene ]; then
    g=0 x=0 f=0
    hold "$log" d a d a d a
    per_frame "$n.$kind.walk"
  fi
  if [ "$kind" != farm ]; then
    xdotool mousemove --window "$window" 640 360 click 5 sleep 0.2 click 5 sleep 0.2 mousemove --window "$window" 1275 715
    sleep 0.5
    g=0 x=0 f=0
    hold "$log" Right Left Up Down Right Left Up Down
    per_frame "$n.$kind.scroll05"
  fi

  xdotool key Escape
  wait "$game_pid" || { echo "measure_scene.sh: $kind exited with a failure: $(cat "$dir/stderr")" >&2; exit 1; }
  ended "$game_pid"
  [ ! -s "$dir/stderr" ] || { echo "measure_scene.sh: $kind said: $(cat "$dir/stderr")" >&2; exit 1; }
  rm -rf "$dir"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
for round in $(seq "$rounds"); do
  for kind in farm scene viewer; do
    for n in "${!builds[@]}"; do measure "$n" "$kind"; done
  done
done
load_after=$(load)

# figure FILE COLUMN: "least (median)" of that column over the rounds.
figure() {
  [ -s "$1" ] || { echo "-"; return; }
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f (%.3f)", v[1], m }'
}
least() { awk -v c="$2" '{ print $c }' "$1" | sort -g | head -n 1; }

echo "Builds: ${builds[*]}"
for build in "${builds[@]}"; do
  # A copy of a build's programs may say its commit in a file "commit" beside them.
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  if [ -s "$build/commit" ]; then commit=$(<"$build/commit")
  else commit=$( [ -n "$src" ] && git -C "$src" describe --always --dirty 2>/dev/null || echo unknown); fi
  echo "  $build: commit $commit"
done
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), kernel $(uname -r);" \
  "$(date -u '+%Y-%m-%d %H:%M UTC'); load average $load_before at the start, $load_after at the end"
echo "$rounds rounds; least over the rounds, (median) beside it"
echo
header="| what |"
rule="|---|"
for n in "${!builds[@]}"; do
  name=$(label "$n")
  header+=" ${name}game | ${name}Xvfb | ${name}frames |"
  rule+="---|---|---|"
done
echo "$header"
echo "$rule"
section() {
  local line="| **$1** |" n
  for n in "${!builds[@]}"; do line+=" | | |"; done
  echo "$line"
}
row() {
  local label=$1 suffix=$2 line n
  line="| $label |"
  for n in "${!builds[@]}"; do
    local file=$scratch/$n.$suffix
    if [ -s "$file" ]; then
      line+=" $(figure "$file" 1) | $(figure "$file" 2) | $(least "$file" 3)–$(awk '{ print $3 }' "$file" | sort -g | tail -n 1) |"
    else
      line+=" - | - | - |"
    fi
  done
  echo "$line"
}
section "scrolling, CPU ms a frame"
row "farm, zoom 1" farm.scroll1
row "scene, zoom 1" scene.scroll1
row "scene, zoom 0.5" scene.scroll05
row "viewer, zoom 1" viewer.scroll1
row "viewer, zoom 0.5" viewer.scroll05
section "walking, the view still, CPU ms a frame"
row "scene, zoom 1" scene.walk
section "at rest, CPU ms a second; frames a second"
row "farm" farm.rest
row "scene" scene.rest
row "viewer" viewer.rest
echo
echo "Goals (each build, least of the rounds): the scene scrolls for at most twice the farm's CPU a frame; at"
echo "rest with its water moving it takes at most 3 ms of CPU a second."
for n in "${!builds[@]}"; do
  farm_g=$(least "$scratch/$n.farm.scroll1" 1)
  farm_s=$(awk '{ print $1 + $2 }' "$scratch/$n.farm.scroll1" | sort -g | head -n 1)
  for zoom in 1 05; do
    awk -v build="$(label "$n")" \
      -v zoom="$([ $zoom = 1 ] && echo 1 || echo 0.5)" -v fg="$farm_g" -v fs="$farm_s" \
      -v sg="$(least "$scratch/$n.scene.scroll$zoom" 1)" \
      -v ss="$(awk '{ print $1 + $2 }' "$scratch/$n.scene.scroll$zoom" | sort -g | head -n 1)" 'BEGIN {
        printf "  %sscene scrolling at zoom %s: game %.1f x the farm'"'"'s (%s), game and Xvfb %.1f x (%s)\n", build, zoom,
          sg / fg, sg / fg <= 2 ? "met" : "not met", ss / fs, ss / fs <= 2 ? "met" : "not met" }'
  done
  awk -v build="$(label "$n")" \
    -v g="$(least "$scratch/$n.scene.rest" 1)" -v x="$(least "$scratch/$n.scene.rest" 2)" 'BEGIN {
      printf "  %sscene at rest: game %.2f ms a second (%s), game and Xvfb %.2f (%s)\n", build, g, g <= 3 ? "met" : "not met",
        g + x, g + x <= 3 ? "met" : "not met" }'
done
echo
echo "CPU from /proc/PID/task/*/schedstat, every thread of the program, and of the Xvfb the script"
echo "started; frames are the presents the timing library counted in the program (a frame with"
echo "nothing new is not shown, and not counted). frames: least–most over the rounds."
