# Sourced by the demo and screenshot scripts: builds the given targets, starts
# meter-sim with the given options on a pseudo-terminal and maps COM1 to it in
# a temporary settings folder, $work/config. The simulator ends with the script.
# Usage: start_simulated_meter "target..." [meter-sim options...]

start_simulated_meter() {
  local targets=$1
  shift
  bash "$here/scripts/deps.sh"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$build" -j"$(nproc)" --target $targets meter-sim

  work=$(mktemp -d)
  sim_pid=
  trap stop_simulated_meter EXIT

  "$build/tools/meter-sim/meter-sim" "$@" --link "$work/ttyMETER" >"$work/sim.out" &
  sim_pid=$!
  # Its first line is the device path; the link exists from then on.
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  [ -s "$work/sim.out" ] || { echo "meter-sim did not start" >&2; exit 1; }

  mkdir -p "$work/config"
  printf '[ports]\nCOM1=%s\n' "$work/ttyMETER" >"$work/config/QRVL_PM4.conf"
}

stop_simulated_meter() {
  if [ -n "${sim_pid:-}" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "${work:?}"
}
