#!/usr/bin/env bash
# System calls of the shipped program reading once a second from a meter at
# 9600 baud (strace -f -c over the whole run, start-up included), so what a
# tool window adds shows against the window alone.
# Usage: bash bench/idle_syscalls.sh build-dir seconds "driver options" out-prefix
#   e.g. bash bench/idle_syscalls.sh build 20 "monitor=1" /tmp/monitor   -> /tmp/monitor.strace
set -euo pipefail
build=$1; seconds=$2; opts=$3; out=$4
work=$(mktemp -d)
# shellcheck source=bench/idlemeter.sh
. "$(dirname "$0")/idlemeter.sh"
start_idle_meter taskset -c 14 --frozen --baud 9600
XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=$build/bench/plugins QT_QPA_GENERIC_PLUGINS=meterbench \
  METER_BENCH="baud=9600 period=1 seconds=$seconds warmup=2 $opts out=$work/driver.out" \
  taskset -c 13 strace -f -c -o "$out.strace" "$build/src/app/meterhost" 2>"$out.err"
cat "$work/driver.out"
