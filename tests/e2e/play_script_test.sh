#!/usr/bin/env bash
# scripts/play.sh as a player runs it: from another directory, with the build already done. The
# game must start there, show its window, and keep its farm in that directory.
# Usage: play_script_test.sh SOURCE_DIR. Exits 77 (skipped) without a display.
set -euo pipefail
source_dir=$1
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }

source "$source_dir/tests/support/xvfb.sh"
make_scratch tarvelune-play
cd "$scratch"

"$source_dir/scripts/play.sh" >"$scratch/out" 2>"$scratch/err" &
game=$!
end_at_exit "$game"
# Up to a minute for the window; a script that has already failed is not waited for.
window=$(wait_for_window --while "$game" --tries 600 Tarvelune) ||
  { echo "no game window appeared"; cat "$scratch/err"; exit 1; }
[ "$(readlink "/proc/$game/cwd")" = "$scratch" ] || { echo "the game does not run in the caller's directory"; exit 1; }
xdotool windowfocus --sync "$window" key Escape
status=0
wait "$game" || status=$?
ended "$game"
[ "$status" -eq 0 ] || { echo "the game ended with status $status"; cat "$scratch/err"; exit 1; }
expected=$'{\n    "score_eco": 100.0,\n    "plantes": []\n}'
[ "$(cat "$scratch/data/historique.json")" = "$expected" ] && [ "$(tail -c 1 "$scratch/data/historique.json")" = "}" ] \
  || { echo "the save file is not the empty farm's"; exit 1; }
[ ! -s "$scratch/err" ] || { echo "the game or the script wrote on stderr:"; cat "$scratch/err"; exit 1; }
echo "started from $scratch, saved there"
