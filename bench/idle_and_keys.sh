#!/usr/bin/env bash
# Two quick figures of the running game, taken from outside it on an empty farm:
#  - idle cost: the CPU time of the game and of the X server over a stretch where nobody
#    touches the game (from /proc/PID/stat and the scheduler's count in schedstat);
#  - key to handled: from an E press having reached the X server (xdotool has returned) until
#    the save file is renamed into place (inotifywait, its lines stamped as they come). The farm
#    is kept on a memory file system, so the save itself costs a fraction of a millisecond and
#    the figure is mostly the wait between the key's arrival and its handling.
#
#   bench/idle_and_keys.sh [GAME]     (GAME defaults to build/release/tarvelune)
#
# Runs under an Xvfb of its own. Not a test: its figures depend on the machine.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${1:-$root/build/release/tarvelune}")
[ -x "$game" ] || { echo "idle_and_keys.sh: $game is missing; build it first" >&2; exit 2; }
source "$root/tests/support/xvfb.sh"
in_own_xvfb "$game"

idle_seconds=${IDLE_SECONDS:-10}
presses=${PRESSES:-30}
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=/tmp
make_scratch tarvelune-idle "$base"

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }
source "$root/bench/cpu_time.sh"

server_pid=$(own_xvfb_pid)

mkdir -p "$scratch/data"
(cd "$scratch" && exec "$game" >"$scratch/stdout" 2>"$scratch/stderr") &
game_pid=$!
end_at_exit "$game_pid"
window=$(wait_for_window --while "$game_pid" Tarvelune) || { echo "idle_and_keys.sh: no game window" >&2; exit 1; }
focus_window "$window" 1275 715
sleep 1

t0=$(now_us); g0=$(cpu_ns "$game_pid"); x0=$(cpu_ns "$server_pid"); gt0=$(cpu_ticks "$game_pid"); xt0=$(cpu_ticks "$server_pid")
sleep "$idle_seconds"
t1=$(now_us); g1=$(cpu_ns "$game_pid"); x1=$(cpu_ns "$server_pid"); gt1=$(cpu_ticks "$game_pid"); xt1=$(cpu_ticks "$server_pid")

# Each line inotifywait prints is stamped by a reader as it arrives.
mkfifo "$scratch/renames" "$scratch/stamped"
inotifywait -m -q -e moved_to --format '%f' "$scratch/data" >"$scratch/renames" &
end_at_exit $!
while read -r name; do echo "$EPOCHREALTIME $name"; done <"$scratch/renames" >"$scratch/stamped" &
end_at_exit $!
exec 3<"$scratch/stamped"
sleep 0.5  # the watch is in place

# The key reaches the server while xdotool runs: after its start, before its return. Measured
# from its return, a save can come out negative (handled before xdotool had even exited).
latencies=()
from_start=()
for _ in $(seq 1 "$presses"); do
  sleep "0.$((150 + RANDOM % 17))"  # spread over the frame's phase
  started=$(now_us)
  xdotool key --delay 0 e
  sent=$(now_us)
  read -r -t 10 stamp _ <&3 || { echo "idle_and_keys.sh: no save after E" >&2; exit 1; }
  latencies+=($(( ${stamp/./} - sent )))
  from_start+=($(( ${stamp/./} - started )))
done
xdotool key Escape
wait "$game_pid" || true
ended "$game_pid"

hz=$(getconf CLK_TCK)
echo "Game: $game"
echo "Machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), kernel $(uname -r); $(date -u '+%Y-%m-%d %H:%M UTC')"
awk -v us=$((t1 - t0)) -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v gt=$((gt1 - gt0)) -v xt=$((xt1 - xt0)) -v hz="$hz" 'BEGIN {
  s = us / 1e6
  printf "Idle over %.1f s: game %.3f %% of a CPU (%.2f ms/s; stat %.1f ms/s), X server %.3f %% (%.2f ms/s; stat %.1f ms/s)\n",
    s, g / 1e7 / s, g / 1e6 / s, gt * 1000 / hz / s, x / 1e7 / s, x / 1e6 / s, xt * 1000 / hz / s
}'
spread() {
  sort -n | awk -v what="$1" '{ v[NR] = $1 } END {
    printf "%s, %d presses: min %.2f ms, median %.2f ms, max %.2f ms\n", what,
      NR, v[1] / 1000, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000, v[NR] / 1000
  }'
}
printf '%s\n' "${latencies[@]}" | spread "E: xdotool returned to save renamed"
printf '%s\n' "${from_start[@]}" | spread "E: xdotool started to save renamed"
