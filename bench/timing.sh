# Timing for the bench scripts (sourced): the least of several runs, in seconds.
now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
# The least seconds of $1 runs of the rest of the line (a command or a function), output dropped.
best_of() {
  local runs=$1 times=() t0 t1
  shift
  for _ in $(seq "$runs"); do
    t0=$(now)
    "$@" >/dev/null
    t1=$(now)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  best "${times[@]}"
}
