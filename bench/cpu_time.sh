# Sourced by the measuring scripts: a process's CPU time, all its threads, from /proc.

# cpu_ns PID: nanoseconds of CPU the process has run so far, summed over its threads (the
# saver thread's included); 0 once it is gone.
cpu_ns() {
  local sum=0 run _ task
  for task in /proc/"$1"/task/*/schedstat; do
    [ -r "$task" ] || { echo 0; return; }
    read -r run _ <"$task"
    sum=$((sum + run))
  done
  echo "$sum"
}

# cpu_ticks PID: the process's CPU time in clock ticks (utime + stime from /proc/PID/stat), the
# coarser count that every kernel keeps.
cpu_ticks() { local f; read -r -a f <"/proc/$1/stat"; echo $((f[13] + f[14])); }
