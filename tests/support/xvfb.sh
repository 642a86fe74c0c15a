# Sourced by the shell tests, the measuring scripts of bench/ and scripts/check-install.sh: a
# scratch folder and the processes a script started, cleaned up however the script ends; an X
# server of the script's own; and the game's window found and given the keyboard on it.

# What the clean-up ends, then removes, at the script's exit.
cleanup_pids=()
cleanup_dirs=()
run_cleanup() {
  local pid dir
  for pid in "${cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for dir in "${cleanup_dirs[@]}"; do rm -rf "$dir"; done
}
trap run_cleanup EXIT

# make_scratch NAME [PARENT]: a new folder PARENT/NAME-XXXXXX (PARENT is /tmp unless given),
# removed at exit, in $scratch.
make_scratch() {
  scratch=$(mktemp -d "${2:-/tmp}/$1-XXXXXX")
  cleanup_dirs+=("$scratch")
}

# end_at_exit PID: the process is killed at exit if it still runs, unless `ended PID` came first
# (once it has been waited for, its number may be another's).
end_at_exit() { cleanup_pids+=("$1"); }
ended() {
  local i
  for i in "${!cleanup_pids[@]}"; do
    [ "${cleanup_pids[i]}" != "$1" ] || unset 'cleanup_pids[i]'
  done
}

# An X server of its own, 1280 x 720 pixels 24 bits deep, on the first free display.
xvfb_run=(xvfb-run -a -s '-screen 0 1280x720x24')

# run_in_xvfb COMMAND...: runs the command under an X server of its own, and gives back its
# status.
run_in_xvfb() { "${xvfb_run[@]}" "$@"; }

# in_own_xvfb ARGUMENTS...: runs this script again with the arguments under an X server of its
# own, unless this is that run already. Call it before anything that needs cleaning up: the
# script is replaced, and its clean-up does not run.
in_own_xvfb() {
  [ -z "${TARVELUNE_OWN_XVFB:-}" ] || return 0
  exec env TARVELUNE_OWN_XVFB=1 "${xvfb_run[@]}" "$0" "$@"
}

# own_xvfb_pid: the process of the X server that in_own_xvfb started (xvfb-run's other child),
# whose CPU the measuring scripts count.
own_xvfb_pid() {
  local pid
  pid=$(ps -o pid=,comm= --ppid "$PPID" | awk '$2 == "Xvfb" { print $1; exit }')
  [ -n "$pid" ] || { echo "$(basename "$0"): cannot find the Xvfb process" >&2; return 1; }
  echo "$pid"
}

# wait_for_window [--class CLASS] [--while PID] [--tries N] TITLE: prints the id of the window
# titled TITLE (and, with --class, of the class name CLASS, which a desktop matches
# StartupWMClass with), looking every 0.1 s, N times at the most (300); with --while, only as
# long as process PID runs. Fails when no such window came.
wait_for_window() {
  local class="" pid="" tries=300 title window
  while [ $# -gt 1 ]; do
    case $1 in
      --class) class=$2 ;;
      --while) pid=$2 ;;
      --tries) tries=$2 ;;
      *) break ;;
    esac
    shift 2
  done
  title=$1
  for _ in $(seq "$tries"); do
    if [ -n "$class" ]; then
      window=$(xdotool search --classname "^$class$" 2>/dev/null | head -n 1) || true
    else
      window=$(xdotool search --name "^$title$" 2>/dev/null | head -n 1) || true
    fi
    if [ -n "$window" ] && [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$title" ]; then
      echo "$window"
      return 0
    fi
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# focus_window WINDOW X Y: the pointer put at (X, Y) of the window and the keyboard's focus given
# to it; without a window manager the focus follows the pointer, so both are needed.
focus_window() {
  xdotool mousemove --window "$1" "$2" "$3"
  xdotool windowfocus "$1"
}
