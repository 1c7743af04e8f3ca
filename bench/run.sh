#!/usr/bin/env bash
# Builds and runs every benchmark against the simulated meter and prints one table
# (also written to <build>/bench/results.md).
# Usage: bash bench/run.sh [build-dir] [--quick] [--only 1234]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-bench
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi

bash "$here/scripts/deps.sh"
if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -q --no-install-recommends valgrind
  else sudo apt-get install -y -q --no-install-recommends valgrind; fi
fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMETERHOST_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target meter-sim meterhost meterbench bench_reads bench_idle bench_libmodbus bench_machine
exec /usr/bin/python3 "$here/bench/run.py" --build "$build" "$@"
