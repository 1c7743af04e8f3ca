#!/usr/bin/env bash
# Instructions a read costs the shipped program reading once a second from a
# meter at 9600 baud, per thread: callgrind on the program with the benchmark
# driver, counts zeroed after the start and a warm-up and dumped after SECONDS.
# Usage: bash bench/idle_callgrind.sh [build-dir] [seconds] [driver options]   (default build-bench 20)
# Driver options go to the benchmark driver as they are, for example
# "trend=1分钟" or "monitor=1 period=0" (a later period= wins over period=1).
# The profile stays in the printed folder for callgrind_annotate.
set -euo pipefail
build=${1:-build-bench}
seconds=${2:-20}
work=$(mktemp -d)
# shellcheck source=bench/idlemeter.sh
. "$(dirname "$0")/idlemeter.sh"
start_idle_meter --baud 9600
XDG_CONFIG_HOME=$work QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=$build/bench/plugins QT_QPA_GENERIC_PLUGINS=meterbench \
  METER_BENCH="baud=9600 period=1 seconds=$((seconds + 15)) warmup=2 ${3:-} out=$work/driver.out" \
  valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/cg.out" \
  "$build/src/app/meterhost" 2>"$work/valgrind.err" &
program=$!
sleep 15
callgrind_control -z $program >/dev/null 2>&1
sleep "$seconds"
callgrind_control -d $program >/dev/null 2>&1
wait $program
for f in "$work"/cg.out.1-*; do
  total=$(grep -m1 '^summary:' "$f" | awk '{print $2}')
  [ "${total:-0}" -gt 0 ] || continue
  thread=$(grep -m1 '^thread:' "$f" | awk '{print $2}')
  name=$([ "$thread" = 1 ] && echo "user-interface thread" || echo "thread $thread (the reader thread when the others are idle)")
  echo "$name: $total instructions in $seconds s, $((total / seconds)) a read"
done
echo "profiles: $work/cg.out.1-*"
