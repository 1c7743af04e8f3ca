#!/usr/bin/env bash
# Pictures of the whole screen, one with the main window connected to the
# simulated meter and one with each tool window of the strip open beside it,
# under Xvfb with a window manager (openbox, when installed), at a given
# scaling: for seeing that every window fits the screen.
# Usage: scripts/window-screenshots.sh SCALE OUTPUT-FOLDER [build-dir] [WIDTHxHEIGHT]
#   e.g. scripts/window-screenshots.sh 1.5 /tmp/shots    (LANG_CHOICE=en for the English window)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
scale=${1:?scale factor, such as 1 or 1.5}
out=${2:?output folder}
build=${3:-$here/build}
screen=${4:-1920x1080}

# shellcheck source=simulated-meter.sh
source "$here/scripts/simulated-meter.sh"
start_simulated_meter "console_windowshots meterhost-cli" --baud 9600 --frozen
if [ -n "${LANG_CHOICE:-}" ]; then
  printf '[General]\nlanguage=%s\n[ports]\nCOM1=%s\n' "$LANG_CHOICE" "$work/ttyMETER" >"$work/config/QRVL_PM4.conf"
fi
XDG_CONFIG_HOME="$work/config" "$build/src/cli/meterhost-cli" backup --port 1 "$work/backup.csv" >/dev/null
mkdir -p "$out"

export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale"
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; sleep 1; fi
  "$0" "$1" "$2"; rc=$?
  [ -n "${wm:-}" ] && kill "$wm"
  exit $rc' "$build/tests/console/console_windowshots" "$out" "$work/backup.csv"
