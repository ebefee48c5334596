#!/bin/sh
# Runs one fuzz target of a fuzz build: first every input kept in
# found/TARGET, each of which must pass, then the fuzzer itself from a
# scratch copy of the seed corpus corpus/CORPUS, either
#   exploring for SECONDS with a seed of libFuzzer's choosing (the long
#   runs of run_fuzzers.sh), or, with --replay,
#   every seed once and then RUNS inputs mutated from them with the fixed
#   seed 1, the same inputs on every run of the same build (the test suite,
#   where a change elsewhere must not find something new by chance).
# Usage: run_target.sh BUILD_DIR TARGET CORPUS SECONDS
#        run_target.sh --replay BUILD_DIR TARGET CORPUS RUNS
# Exits non-zero when the target is not built, breaks a property or crashes;
# its log and any input that broke it are left in BUILD_DIR.
set -eu

replay=no
if [ "${1:-}" = --replay ]; then
    replay=yes
    shift
fi
if [ $# -ne 4 ]; then
    echo "usage: $0 [--replay] BUILD_DIR TARGET CORPUS SECONDS|RUNS" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$1
target=$2
seeds=$here/corpus/$3
amount=$4
program=$build/${target}_fuzz

if [ ! -x "$program" ]; then
    echo "$target: $program is not built"
    exit 1
fi
# Runs the program on the inputs named, each once; $1 names them in messages.
run_inputs() {
    what=$1
    shift
    if ! "$program" "$@" >"$build/$target.$what.log" 2>&1; then
        echo "$target: an input in $what still breaks it (see $build/$target.$what.log)"
        grep -E "property broken|expected|got  |runtime error|ERROR: |Running: " "$build/$target.$what.log" | head -6
        exit 1
    fi
}
if [ -d "$here/found/$target" ] && [ -n "$(ls -A "$here/found/$target")" ]; then
    run_inputs found "$here/found/$target"/*
fi
if [ $replay = yes ]; then
    run_inputs corpus "$seeds"/*
    limit="-seed=1 -runs=$amount"
    done_in="$amount mutated inputs after the seeds"
else
    limit="-max_total_time=$amount"
    done_in="$amount s"
fi

log=$build/$target.log
corpus=$build/corpus/$target
rm -rf "$corpus"
mkdir -p "$corpus" "$build/artifacts"
cp "$seeds"/* "$corpus"/
status=0
# shellcheck disable=SC2086 # $limit is two options or one
"$program" "$corpus" $limit -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
seed=$(sed -n 's/^INFO: Seed: *//p' "$log")
if [ $status -eq 0 ]; then
    echo "$target: passed, ${runs:-?} executions ($done_in; seed ${seed:-?})"
    exit 0
fi
echo "$target: FAILED, ${runs:-?} executions ($done_in; seed ${seed:-?}; log: $log)"
grep -E "property broken|expected|got  |ERROR: |SUMMARY|Test unit written" "$log" | head -20
exit 1
