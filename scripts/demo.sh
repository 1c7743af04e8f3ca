#!/usr/bin/env bash
# Builds the program and opens it against the simulated meter on COM1.
# The settings live in a temporary folder, so the user's own stay untouched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
start_simulated_meter meterhost --baud 9600

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display found; scripts/screenshot.sh makes a picture without one" >&2
fi
echo "simulated meter on $(head -n1 "$work/sim.out") as COM1: click 联机, then 读取数据"
XDG_CONFIG_HOME="$work/config" "$build/src/app/meterhost"
