#!/usr/bin/env bash
# Builds the program and opens it against the simulated meter on COM1.
# The settings live in a temporary folder, so the user's own stay untouched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build

# Without a display Qt would abort with a long message of its own; say it in
# one line instead (a QT_QPA_PLATFORM such as vnc or offscreen still runs it).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display to open the window on: run this on a desktop (scripts/screenshot.sh makes a picture without one)" >&2
  exit 1
fi

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
start_simulated_meter meterhost --baud 9600

echo "simulated meter on $(head -n1 "$work/sim.out") as COM1: click 联机, then 读取数据"
XDG_CONFIG_HOME="$work/config" "$build/src/app/meterhost"
