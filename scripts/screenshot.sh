#!/usr/bin/env bash
# Re-makes docs/screenshot.png: the window connected to the simulated meter on
# COM1 with one table read, drawn under Xvfb (or Qt's offscreen platform).
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target console_screenshot meter-sim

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

# Frozen values, so the picture changes only when the program does.
"$build/tools/meter-sim/meter-sim" --baud 9600 --frozen --link "$work/ttyMETER" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.1
done
[ -s "$work/sim.out" ] || { echo "meter-sim did not start" >&2; exit 1; }

mkdir -p "$work/config"
printf '[ports]\nCOM1=%s\n' "$work/ttyMETER" >"$work/config/QRVL_PM4.conf"

shot=("$build/tests/console/console_screenshot" "$here/docs/screenshot.png")
mkdir -p "$here/docs"
if command -v xvfb-run >/dev/null; then
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x900x24" "${shot[@]}"
else
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "${shot[@]}"
fi
echo "saved $here/docs/screenshot.png"
