# Sourced by the idle benchmarks: starts meter-sim from $build with the given
# options on a pseudo-terminal and maps COM1 to it in $work/QRVL_PM4.conf (use
# $work as XDG_CONFIG_HOME). The simulator ends with the script.
# Usage: start_idle_meter [meter-sim options...]   (a leading "taskset -c N" pins it)
start_idle_meter() {
  local pin=()
  if [ "${1:-}" = taskset ]; then pin=("$1" "$2" "$3"); shift 3; fi
  "${pin[@]}" "$build/tools/meter-sim/meter-sim" "$@" > "$work/sim.out" 2>/dev/null &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  while [ ! -s "$work/sim.out" ]; do sleep 0.1; done
  printf '[ports]\nCOM1=%s\n' "$(head -1 "$work/sim.out")" > "$work/QRVL_PM4.conf"
}
