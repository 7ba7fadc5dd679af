#!/usr/bin/env bash
# Builds the reader fuzz target with clang (ASan, UBSan, libFuzzer) in build-fuzz/, writes the
# seed corpus (one small recording per format version and a few damaged ones), runs the fuzzer
# for a bounded time and fails on any crash, leak or hang. Prints executions and coverage.
#   VEXA_FUZZ_SECONDS   run time (default 60)
#   VEXA_FUZZ_BUILD     build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${VEXA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${VEXA_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVEXA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target vexa_reader_fuzzer fuzz_seeds

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$build/fuzz-artifacts"
"$build/tests/fuzz/fuzz_seeds" "$work/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
set +e
"$build/tests/fuzz/vexa_reader_fuzzer" "$work/corpus" "$work/seeds" \
  -dict=tests/fuzz/recordings.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -detect_leaks=1 \
  -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" >"$work/log" 2>&1
status=$?
set -e

grep -E '^#[0-9]+ +(INITED|DONE|pulse)' "$work/log" | tail -3 || true
executions=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$work/log" | grep -oE '[0-9]+$' || echo "?")
coverage=$(grep -E '^#[0-9]+' "$work/log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || echo "cov: ? ft: ?")
echo "fuzz: executions $executions, $coverage, corpus $(ls "$work/corpus" | wc -l) files"

if [ "$status" -ne 0 ]; then
  echo "fuzz: FAILED (exit $status); the fuzzer's report:" >&2
  grep -vE '^#[0-9]+ ' "$work/log" | tail -80 >&2
  for artifact in "$build"/fuzz-artifacts/*; do
    [ -f "$artifact" ] && echo "reproducer $artifact: replay with build/bin/fuzz_replay $artifact" >&2
  done
  exit 1
fi
echo "fuzz: no crash, leak or hang in $seconds s"
