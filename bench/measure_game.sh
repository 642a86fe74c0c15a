#!/usr/bin/env bash
# Measures the game from outside its process, the way it runs for a player: CPU time per frame
# and the frame rate on farms of 0, 10,000 and 100,000 plants, the time to the first frame, peak
# memory, and the time from an E press to the save file replaced on a farm of 20,000 plants.
#
#   bench/measure_game.sh [GAME [PROBE]]
#
# GAME defaults to build/release/tarvelune; PROBE to the e2e_probe built beside it (in
# tests/e2e/). Runs under an Xvfb of its own; needs xvfb-run, xdotool and inotifywait
# (scripts/install-deps.sh installs them). Not part of the tests: its figures depend on the machine.
set -euo pipefail
export LC_ALL=C  # EPOCHREALTIME and awk with a decimal point, whatever the locale

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${1:-$root/build/release/tarvelune}")
probe=$(realpath "${2:-$(dirname "$game")/tests/e2e/e2e_probe}")
for tool in "$game" "$probe"; do
  [ -x "$tool" ] || { echo "measure_game.sh: $tool is missing; build it first" >&2; exit 2; }
done

source "$root/tests/support/xvfb.sh"
in_own_xvfb "$game" "$probe"
for tool in xdotool inotifywait; do
  command -v "$tool" >/dev/null || { echo "measure_game.sh: $tool is missing" >&2; exit 2; }
done

ticks_per_second=$(getconf CLK_TCK)
sample_seconds=5
make_scratch tarvelune-measure

# Microseconds now, without starting a process.
now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

source "$root/bench/write_farm.sh"

# CPU time of the whole process: clock ticks from /proc/PID/stat (utime + stime), and
# nanoseconds from the scheduler's own count in /proc/PID/task/*/schedstat (finer, when the
# kernel keeps it).
source "$root/bench/cpu_time.sh"
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Starts the game in `$1` and sets first_frame_ms: from the start until the window shows the
# ground's colour inside tile (0, 0), beside any plant's stem. The probe is started first, so its own start-up is not counted.
launch() {
  local dir=$1 seen t0
  "$probe" wait 655 196 100 100 50 60 >"$dir/first-frame" &
  local probe_pid=$!
  sleep 0.3
  t0=$(now_us)
  (cd "$dir" && exec "$game" >"$dir/stdout" 2>"$dir/stderr") &
  game_pid=$!
  end_at_exit "$game_pid"
  wait "$probe_pid" || { echo "measure_game.sh: no first frame in $dir" >&2; exit 1; }
  seen=$(<"$dir/first-frame")
  first_frame_ms=$(awk -v a="$t0" -v b="${seen/./}" 'BEGIN { printf "%.1f", (b - a) / 1000 }')
  window=$(wait_for_window --while "$game_pid" Tarvelune) || { echo "measure_game.sh: no window in $dir" >&2; exit 1; }
  focus_window "$window" 1275 715
}

quit_game() {
  xdotool key Escape
  wait "$game_pid" || true
  ended "$game_pid"
}

# The frame rate, counted by the game itself: a held arrow scrolls the view 10 px a frame, so
# the dot's shift while Right is held, over the time it was held, gives frames per second. Both
# times are taken just before an xdotool starts, so its start-up cancels out.
# Every frame of a scroll is drawn anew (a still view is not), so the CPU time over the hold,
# divided by the frames counted, is the cost of a frame that is drawn. Prints "fps ms".
measure_fps() {
  local before after t0 t1 x0 x1 ns0 ns1
  before=$("$probe" find 255 50 50) || { echo "n/a n/a"; return; }
  t0=$(now_us); ns0=$(cpu_ns "$game_pid")
  xdotool keydown Right
  sleep 0.8
  t1=$(now_us); ns1=$(cpu_ns "$game_pid")
  xdotool keyup Right
  sleep 0.3
  after=$("$probe" find 255 50 50) || { echo "n/a n/a"; return; }
  x0=${before%% *}
  x1=${after%% *}
  awk -v dx=$((x0 - x1)) -v us=$((t1 - t0)) -v ns=$((ns1 - ns0)) 'BEGIN {
    frames = dx / 10
    printf "%.1f %.2f\n", frames / (us / 1e6), (frames > 0 ? ns / 1e6 / frames : 0)
  }'
}

rows=()
measure_farm() {
  local plants=$1 dir="$scratch/farm-$1" t0 t1 ticks0 ticks1 ns0 ns1
  write_farm "$plants" "$dir/data/historique.json"
  launch "$dir"
  sleep 1  # past start-up, into the steady loop
  t0=$(now_us); ticks0=$(cpu_ticks "$game_pid"); ns0=$(cpu_ns "$game_pid")
  sleep "$sample_seconds"
  t1=$(now_us); ticks1=$(cpu_ticks "$game_pid"); ns1=$(cpu_ns "$game_pid")
  local fps peak scrolling
  fps=$(measure_fps)
  scrolling=${fps#* }
  fps=${fps%% *}
  peak=$(peak_kib "$game_pid")
  quit_game
  rows+=("$(awk -v n="$plants" -v us=$((t1 - t0)) -v ticks=$((ticks1 - ticks0)) -v hz="$ticks_per_second" \
    -v ns=$((ns1 - ns0)) -v fps="$fps" -v scrolling="$scrolling" -v peak="$peak" -v ff="$first_frame_ms" 'BEGIN {
      frames = 60 * us / 1e6
      stat_ms = ticks * 1000 / hz / frames
      sched = ns > 0 ? sprintf("%.3f", ns / 1e6 / frames) : "n/a"
      cpu_ms = ns > 0 ? ns / 1e6 : ticks * 1000 / hz
      counted = fps + 0 > 0 ? sprintf("%.3f", cpu_ms / (fps * us / 1e6)) : "n/a"
      load = cpu_ms * 1e3 / us * 100
      printf "| %7d | %9.2f | %9s | %9s | %5.1f %% | %6s | %9s | %8.1f | %6.1f |", n, stat_ms, sched, counted, load, fps, scrolling, ff, peak / 1024
    }')")
}

# E to the file replaced, on a farm of 20,000 plants: inotifywait reports the file's arrival
# (renamed into place, or closed after writing); presses are spread over the frame's phase.
measure_save() {
  local dir="$scratch/farm-save" line t0 t1 i
  write_farm 20000 "$dir/data/historique.json"
  launch "$dir"
  sleep 1
  coproc watch { exec inotifywait -m -e moved_to -e close_write --format '%e %f' "$dir/data" 2>&1; }
  while read -r line <&"${watch[0]}"; do [[ $line == *"Watches established"* ]] && break; done

  local xdotool_alone=() saved=()
  for i in 1 2 3 4 5; do  # x is no key of the game's
    t0=$(now_us); xdotool key --delay 0 x; t1=$(now_us)
    xdotool_alone+=($((t1 - t0)))
  done
  for i in $(seq 1 20); do
    sleep "0.$((200 + RANDOM % 17))"
    t0=$(now_us)
    xdotool key --delay 0 e
    while read -r -t 10 line <&"${watch[0]}"; do [[ ${line##* } == historique.json ]] && break; done
    t1=$(now_us)
    saved+=($((t1 - t0)))
  done
  kill "$watch_PID" 2>/dev/null || true
  quit_game
  save_row=$(printf '%s\n' "${saved[@]}" | sort -n | awk '{ v[NR] = $1 } END {
    printf "min %.1f ms, median %.1f ms, max %.1f ms", v[1] / 1000, (v[10] + v[11]) / 2000, v[NR] / 1000 }')
  xdotool_us=$(printf '%s\n' "${xdotool_alone[@]}" | sort -n | awk 'NR == 3 { print $1 }')
  save_min_us=$(printf '%s\n' "${saved[@]}" | sort -n | head -n 1)
}

for plants in 0 10000 100000; do measure_farm "$plants"; done
measure_save

echo "Game: $game"
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), kernel $(uname -r)"
echo
echo "| plants  | CPU/frame | CPU/frame | CPU/frame | CPU load | fps    | scrolling | 1st frame | peak   |"
echo "|         | stat, ms  | sched, ms | at fps, ms|          | scroll | ms/frame  | ms        | MiB    |"
echo "|---------|-----------|-----------|-----------|----------|--------|-----------|-----------|--------|"
printf '%s\n' "${rows[@]}"
echo
echo "E to saved, 20,000 plants, 20 presses: $save_row"
echo "  from just before xdotool starts until inotifywait reports the new file, so it includes"
echo "  xdotool's own start-up ($(awk -v u="$xdotool_us" 'BEGIN { printf "%.1f", u / 1000 }') ms, median of 5 runs typing a key the game ignores) and"
echo "  the wait for the game's next frame (0 to 16.7 ms, as the press lands). The quickest press"
echo "  less xdotool's start-up, $(awk -v a="$save_min_us" -v b="$xdotool_us" 'BEGIN { printf "%.1f", (a - b) / 1000 }') ms, is the nearest to the game's own handling and save."
echo
echo "CPU/frame: the process's CPU time over ${sample_seconds} s of play, divided by 60 frames a second"
echo "(stat: utime + stime from /proc/PID/stat, in ticks of 1/${ticks_per_second} s; sched: the scheduler's"
echo "run time from /proc/PID/task/*/schedstat, in ns), and divided by the frames counted (at fps)."
echo "fps: frames counted by the view's scroll while Right is held (10 px a frame), over the time"
echo "it was held; scrolling: the CPU time over that hold per frame counted (every frame of a scroll"
echo "is drawn; a still view is not drawn again). Peak: VmHWM. 1st frame: from the start until the"
echo "ground's colour shows."
