#!/usr/bin/env bash
# A longer fuzzing run of every target, all at once, on a scratch copy of the corpus.
# Usage: bash tests/fuzz/run.sh [seconds per target, default 600] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
build=${2:-$here/build-fuzz}

bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

out=$build/tests/fuzz/long-run
mkdir -p "$out"
targets=(replyassembly renderregisters conversionrules)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/$t"
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$t-" "$out/$t" "$here/tests/fuzz/corpus/$t" \
    >"$out/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FAILED (see $out/$t.log)"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
  echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s, $result"
done
echo "new inputs: $out/<target>/; to keep the useful ones, merge them into the corpus with"
echo "  $build/tests/fuzz/fuzz_<target> -merge=1 $here/tests/fuzz/corpus/<target> $out/<target>"
exit $status
