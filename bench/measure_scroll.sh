#!/usr/bin/env bash
# What a scrolling frame costs, the game's CPU and the display server's, for two builds of the
# game side by side in one run (turn about, under one Xvfb), so the machine's drift falls on both:
#
#   bench/measure_scroll.sh BEFORE AFTER [ROUNDS]
#
# BEFORE and AFTER are game executables (build/release/tarvelune of two trees); the probe is the
# e2e_probe built beside AFTER. Each round starts each game on an empty farm and on one of 10,000
# plants, holds Right, Left, Up and Down for 0.3 s each, three times over (the view goes out and comes
# back, so the farm stays in sight), and divides the CPU time the game and Xvfb spent over the holds by the
# frames drawn, counted by the player's dot moving 10 px a frame. Prints every round and the
# median of each. Needs xvfb-run and xdotool. Not a test: its figures depend on the machine.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BEFORE AFTER [ROUNDS]" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
rounds=${3:-5}
probe=$(dirname "$after")/tests/e2e/e2e_probe
for tool in "$before" "$after" "$probe"; do
  [ -x "$tool" ] || { echo "measure_scroll.sh: $tool is missing; build it first" >&2; exit 2; }
done
source "$root/tests/support/xvfb.sh"
in_own_xvfb "$before" "$after" "$rounds"
command -v xdotool >/dev/null || { echo "measure_scroll.sh: xdotool is missing" >&2; exit 2; }

server_pid=$(own_xvfb_pid)
make_scratch tarvelune-scroll
source "$root/bench/write_farm.sh"

source "$root/bench/cpu_time.sh"
dot() { "$probe" find 255 50 50; }

# One game on one farm: prints "game_ms xvfb_ms frames", per frame drawn while scrolling.
measure() {
  local game=$1 plants=$2 dir="$scratch/$RANDOM$RANDOM" key axis p0 p1 g0 g1 x0 x1 moved=0 g=0 x=0
  write_farm "$plants" "$dir/data/historique.json"
  (cd "$dir" && exec "$game" >"$dir/stdout" 2>"$dir/stderr") &
  game_pid=$!
  end_at_exit "$game_pid"
  local window
  window=$(wait_for_window --while "$game_pid" Tarvelune) || { echo "measure_scroll.sh: no window in $dir" >&2; exit 1; }
  focus_window "$window" 1275 715
  sleep 1
  for key in Right Left Up Down Right Left Up Down Right Left Up Down; do
    case $key in Right | Left) axis=1 ;; *) axis=2 ;; esac
    p0=$(dot | cut -d' ' -f"$axis")
    g0=$(cpu_ns "$game_pid"); x0=$(cpu_ns "$server_pid")
    xdotool keydown "$key"
    sleep 0.3
    xdotool keyup "$key"
    g1=$(cpu_ns "$game_pid"); x1=$(cpu_ns "$server_pid")
    sleep 0.2
    p1=$(dot | cut -d' ' -f"$axis")
    moved=$((moved + (p1 > p0 ? p1 - p0 : p0 - p1)))
    g=$((g + g1 - g0)); x=$((x + x1 - x0))
  done
  xdotool key Escape
  wait "$game_pid" || true
  ended "$game_pid"
  awk -v g="$g" -v x="$x" -v m="$moved" 'BEGIN { f = m / 10; printf "%.3f %.3f %d\n", g / 1e6 / f, x / 1e6 / f, f }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "before: $before"
echo "after:  $after"
echo "$(date -u +%F), $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), kernel $(uname -r)"
echo
echo "| plants | round | before: game ms/frame | before: Xvfb ms/frame | after: game ms/frame | after: Xvfb ms/frame | frames |"
echo "|---|---|---|---|---|---|---|"
declare -A results
for round in $(seq 1 "$rounds"); do
  for plants in 0 10000; do
    read -r bg bx bf < <(measure "$before" "$plants")
    read -r ag ax af < <(measure "$after" "$plants")
    echo "| $plants | $round | $bg | $bx | $ag | $ax | $bf / $af |"
    results[$plants.bg]+="$bg "; results[$plants.bx]+="$bx "
    results[$plants.ag]+="$ag "; results[$plants.ax]+="$ax "
    results[$plants.r]+="$(awk -v a="$ag" -v b="$bg" 'BEGIN { printf "%.3f", a / b }') "
    results[$plants.s]+="$(awk -v a="$ax" -v b="$bx" 'BEGIN { printf "%.3f", a / b }') "
  done
done
echo
echo "| plants | game ms/frame, before -> after (after/before) | Xvfb ms/frame, before -> after (after/before) |"
echo "|---|---|---|"
for plants in 0 10000; do
  m() { tr ' ' '\n' <<<"${results[$plants.$1]}" | grep . | median; }
  echo "| $plants | $(m bg) -> $(m ag) ($(m r)) | $(m bx) -> $(m ax) ($(m s)) |"
done
echo
echo "Medians over the rounds; the ratios are taken round by round. A frame is one drawn while an"
echo "arrow is held (the dot moves 10 px a frame); CPU from /proc/PID/task/*/schedstat."
