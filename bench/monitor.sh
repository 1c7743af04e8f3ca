#!/usr/bin/env bash
# The traffic monitor's cost: the window reading back to back at 115200 baud
# with the monitor closed and open, alternating; prints each phase and the
# ratio of the medians (open / closed).
# Usage: bash bench/monitor.sh [build-dir] [seconds-per-phase] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
seconds=${2:-10}
rounds=${3:-3}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMETERHOST_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target meter-sim bench_monitor >/dev/null
out=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$out"' EXIT
"$build/tools/meter-sim/meter-sim" --frozen --baud 115200 >"$out/sim" &
sim=$!
for _ in $(seq 100); do [ -s "$out/sim" ] && break; sleep 0.05; done
device=$(head -n1 "$out/sim")
QT_QPA_PLATFORM=offscreen "$build/bench/bench_monitor" "$device" "$seconds" "$rounds" | tee "$out/phases"
/usr/bin/python3 - "$out/phases" <<'PY'
import statistics, sys
rates = {"closed": [], "open": []}
stall = {"closed": [], "open": []}
for line in open(sys.argv[1]):
    f = dict(kv.split("=") for kv in line.split())
    rates[f["phase"]].append(float(f["per_second"]))
    stall[f["phase"]].append(float(f["stall_ms"]))
c, o = statistics.median(rates["closed"]), statistics.median(rates["open"])
print(f"closed: median {c:.1f} tables/s ({min(rates['closed']):.1f}-{max(rates['closed']):.1f}), "
      f"longest stall {max(stall['closed']):.1f} ms")
print(f"open:   median {o:.1f} tables/s ({min(rates['open']):.1f}-{max(rates['open']):.1f}), "
      f"longest stall {max(stall['open']):.1f} ms")
print(f"ratio open/closed: {o / c:.3f}")
PY
