#!/usr/bin/env bash
# Runs every libFuzzer harness for a bounded time, all at once, from the
# committed seeds, and fails when any of them finds a fault.
#
#   bash fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a build made with the fuzz preset; SECONDS (default 60) is each
# fuzzer's time. New inputs the fuzzers find go to BUILD_DIR/fuzz-work/NAME,
# never into the committed seeds, and a failing input is kept as
# BUILD_DIR/fuzz-work/NAME-crash-... for the regression test. Prints each
# fuzzer's execution count (libFuzzer's stat::number_of_executed_units).
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz-work"
mkdir -p "$work"

names=()
for fuzzer in "$build"/fuzz/*_fuzzer; do
    [ -x "$fuzzer" ] || continue
    names+=("$(basename "$fuzzer" _fuzzer)")
done
if [ ${#names[@]} -eq 0 ]; then
    echo "run_fuzzers: no fuzzers in $build/fuzz" >&2
    exit 1
fi

pids=()
for name in "${names[@]}"; do
    mkdir -p "$work/$name"
    seeds="$source_dir/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    # -timeout bounds one input, -max_total_time the whole run; the
    # sanitizers abort on the first report, so any finding is a failure.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=25 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" ${seeds:+"$seeds"} \
        >"$work/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" || true)
        coverage=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\).*/\1 edges, \2 features/p' || true)
        echo "fuzz $name: ${executions:-?} executions in ${seconds} s, ${coverage:-coverage unknown}"
    else
        failed=1
        echo "fuzz $name: FAILED; log $work/$name.log" >&2
        tail -n 40 "$work/$name.log" >&2
        ls "$work/$name"-* 2>/dev/null >&2 || true
    fi
done
exit $failed
