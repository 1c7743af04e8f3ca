#!/usr/bin/env bash
# Builds the program and opens it against the simulated meter on COM1.
# The settings live in a temporary folder, so the user's own stay untouched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build

bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target meterhost meter-sim

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/meter-sim/meter-sim" --baud 9600 --link "$work/ttyMETER" >"$work/sim.out" &
sim_pid=$!
# Its first line is the device path; the link exists from then on.
for _ in $(seq 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.1
done
if [ ! -s "$work/sim.out" ]; then
  echo "meter-sim did not start" >&2
  exit 1
fi

mkdir -p "$work/config"
printf '[ports]\nCOM1=%s\n' "$work/ttyMETER" >"$work/config/QRVL_PM4.conf"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display found; scripts/screenshot.sh makes a picture without one" >&2
fi
echo "simulated meter on $(head -n1 "$work/sim.out") as COM1: click 联机, then 读取数据"
XDG_CONFIG_HOME="$work/config" "$build/src/app/meterhost"
