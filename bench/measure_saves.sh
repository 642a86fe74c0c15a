#!/usr/bin/env bash
# Measures, from outside the running game, what a save costs the frame loop and what an idle
# game costs the machine, on farms of 1,000, 20,000, 100,000 and 1,000,000 plants:
#   - the longest interval between frames shown around an E press, while an arrow is held so
#     that every frame has something new to show;
#   - from the E key sent to the display server to the save renamed into place, and of that,
#     how long the key waited for the game to take it, and how long fsync took;
#   - the idle game's CPU and the display server's, per second and per frame shown;
#   - start-up (process start to first frame shown), peak memory (VmHWM), and Escape to exit.
#
#   bench/measure_saves.sh [GAME [TOOLS]]
#
# GAME defaults to build/release/tarvelune; TOOLS to the bench/timing folder of GAME's build,
# holding the preloaded timing library and the driver (the release preset builds both; they
# measure any build of the game, so the game of another commit can be given as GAME).
# Runs its own Xvfb. The environment can change SIZES (plants, space-separated), RUNS (rounds
# over all sizes, 3) and PRESSES (E presses a run, 8). Not part of the tests: the figures depend
# on the machine.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${1:-$root/build/release/tarvelune}")
tools=$(realpath "${2:-$(dirname "$game")/bench/timing}")
driver=$tools/tarvelune_measure_run
preload=$tools/libtarvelune_timing.so
for file in "$game" "$driver" "$preload"; do
  [ -e "$file" ] || { echo "measure_saves.sh: $file is missing; build the release preset first" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "measure_saves.sh: xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 2; }
source "$root/tests/support/xvfb.sh"
in_own_xvfb "$game" "$tools"
xvfb_pid=$(own_xvfb_pid)

read -r -a sizes <<<"${SIZES:-1000 20000 100000 1000000}"
runs=${RUNS:-3}
presses=${PRESSES:-8}

# On a disk, not in memory: fsync is part of what a save costs.
make_scratch tarvelune-saves "${TMPDIR:-/tmp}"

source "$root/bench/write_farm.sh"
for n in "${sizes[@]}"; do write_farm "$n" "$scratch/farm-$n.json"; done

# Rounds over all sizes, rather than all runs of one size in a row, so that a busy spell of the
# machine spreads over the sizes instead of falling on one.
for round in $(seq "$runs"); do
  for n in "${sizes[@]}"; do
    dir=$scratch/run-$n-$round
    mkdir -p "$dir/data"
    cp "$scratch/farm-$n.json" "$dir/data/historique.json"
    "$driver" "$game" "$preload" "$dir" "$xvfb_pid" "$presses" >"$dir/figures" || exit 1
    sed "s/^/$n /" "$dir/figures" >>"$scratch/all"
    rm -rf "$dir"
  done
done

src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$(dirname "$game")/CMakeCache.txt" 2>/dev/null || true)
commit=$( [ -n "$src" ] && git -C "$src" describe --always --dirty 2>/dev/null || echo unknown)
echo "Game: $game (commit $commit)"
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
  "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo), kernel $(uname -r);" \
  "scratch on $(findmnt -no FSTYPE -T "$scratch" 2>/dev/null || stat -f -c %T "$scratch"); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

awk -v sizes="${sizes[*]}" '
  { values[$2, $1] = values[$2, $1] " " $3 }
  function size_name(n) {
    if (n >= 1000000 && n % 1000000 == 0) return (n / 1000000) "M"
    if (n >= 1000 && n % 1000 == 0) return (n / 1000) "k"
    return n
  }
  function number(v) {
    if (v < 1) return sprintf("%.2f", v)
    if (v < 100) return sprintf("%.1f", v)
    return sprintf("%.0f", v)
  }
  # "min–max (median)" of the values, or one value when they agree to the digits shown.
  function cell(list,    v, count, i, j, t, lo, hi, mid) {
    count = split(substr(list, 2), v, " ")
    if (count == 0) return "–"
    for (i = 2; i <= count; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    lo = number(v[1]); hi = number(v[count])
    mid = count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
    if (lo == hi) return lo
    return lo "–" hi " (" number(mid) ")"
  }
  function row(metric, label,    i) {
    line = "| " label
    for (i = 1; i <= n_sizes; i++) line = line " | " cell(values[metric, size[i]])
    print line " |"
  }
  END {
    n_sizes = split(sizes, size, " ")
    header = "| |"; rule = "|---|"
    for (i = 1; i <= n_sizes; i++) { header = header " " size_name(size[i]) (i == 1 ? " plants" : "") " |"; rule = rule "---|" }
    print header; print rule
    row("longest_frame_ms", "longest frame interval around one E press, ms (normal: 16.7)")
    row("scroll_frame_ms", "frame interval while scrolling, median of a run, ms")
    row("to_rename_ms", "E sent to the display server → save renamed into place, ms")
    row("waiting_ms", "of which: the press waiting for the game to take it, ms")
    row("handling_ms", "of which: the game taking the key → rename, ms")
    row("fsync_ms", "of which: inside fsync, ms")
    row("idle_fps", "idle: frames shown per second")
    row("idle_game_ms_per_s", "idle: CPU of the game, ms per second")
    row("idle_server_ms_per_s", "idle: CPU of the display server, ms per second")
    row("idle_game_ms_per_frame", "idle: CPU of the game, ms per frame shown")
    row("idle_server_ms_per_frame", "idle: CPU of the display server, ms per frame shown")
    row("startup_ms", "start-up: process start → first frame shown, ms")
    row("peak_start_mib", "peak memory after start-up (VmHWM), MiB")
    row("peak_end_mib", "peak memory after the presses and their saves, MiB")
    row("file_mib", "save file at start, MiB")
    row("quit_ms", "Escape sent → process ended (with the last save), ms")
  }' "$scratch/all"
echo
echo "min–max (median) over $runs runs of each size, and over all $presses E presses of each run."
echo "Stamps on CLOCK_MONOTONIC: the key's just before its XTEST request is sent (the server"
echo "handles a fake key within the request's round trip), the game's by a library preloaded"
echo "into it: frames shown (SDL_UpdateWindowSurface returning), key-downs taken from SDL's"
echo "queue, rename and fsync in every thread. Idle: 3 s with nothing pressed, CPU from"
echo "/proc/PID/task/*/schedstat. An arrow is held during the presses so every frame is new."
