#!/usr/bin/env bash
# Re-makes docs/trend.png: the trend window after half a minute of readings of
# the simulated meter on COM1, with the line lost for a few seconds in the
# middle, drawn under Xvfb (or Qt's offscreen platform). Takes about 40 s.
# Usage: scripts/trend-screenshot.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
start_simulated_meter trend_screenshot --baud 9600

shot=("$build/tests/trend/trend_screenshot" "$here/docs/trend.png")
mkdir -p "$here/docs"
if command -v xvfb-run >/dev/null; then
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "${shot[@]}"
else
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "${shot[@]}"
fi
echo "saved $here/docs/trend.png"
