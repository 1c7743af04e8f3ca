#!/usr/bin/env bash
# Re-makes docs/monitor.png: the traffic monitor after a few reads of the
# simulated meter on COM1, some of them answered badly on purpose, a register
# write and the password command; drawn under Xvfb (or Qt's offscreen platform).
# Usage: scripts/monitor-screenshot.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
# Every third reply with a wrong CRC, every fourth an exception behind stray bytes.
start_simulated_meter monitor_screenshot --baud 9600 --frozen --seed 3 --corrupt-crc-every 3 \
  --exception 2 --garbage-before 3 --fault-every 4

shot=("$build/tests/monitor/monitor_screenshot" "$here/docs/monitor.png")
mkdir -p "$here/docs"
if command -v xvfb-run >/dev/null; then
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "${shot[@]}"
else
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "${shot[@]}"
fi
echo "saved $here/docs/monitor.png"
