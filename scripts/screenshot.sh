#!/usr/bin/env bash
# Re-makes docs/screenshot.png and docs/english.png: the window connected to the
# simulated meter on COM1 with one table read, in Chinese and in English, drawn
# under Xvfb with openbox where installed (or Qt's offscreen platform).
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
# Frozen values, so the picture changes only when the program does.
start_simulated_meter console_screenshot --baud 9600 --frozen

mkdir -p "$here/docs"
take() {
  local shot=("$build/tests/console/console_screenshot" "$1")
  if command -v xvfb-run >/dev/null; then
    # With a window manager, when there is one, the window has its frame.
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; sleep 1; fi
      "$@"; rc=$?
      [ -n "${wm:-}" ] && kill "$wm"
      exit $rc' shot "${shot[@]}"
  else
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "${shot[@]}"
  fi
  echo "saved $1"
}
take "$here/docs/screenshot.png"
printf '[General]\nlanguage=en\n[ports]\nCOM1=%s\n' "$work/ttyMETER" >"$work/config/QRVL_PM4.conf"
take "$here/docs/english.png"
