#!/bin/sh
# Runs one fuzz target of a fuzz build for a bounded time: first every input
# kept in found/TARGET, each of which must pass, then the fuzzer itself from
# a scratch copy of the seed corpus corpus/CORPUS.
# Usage: run_target.sh BUILD_DIR TARGET CORPUS SECONDS
# Exits non-zero when the target is not built, breaks a property or crashes;
# its log and any input that broke it are left in BUILD_DIR.
set -eu

if [ $# -ne 4 ]; then
    echo "usage: $0 BUILD_DIR TARGET CORPUS SECONDS" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$1
target=$2
seeds=$here/corpus/$3
seconds=$4
program=$build/${target}_fuzz

if [ ! -x "$program" ]; then
    echo "$target: $program is not built"
    exit 1
fi
if [ -d "$here/found/$target" ] && [ -n "$(ls -A "$here/found/$target")" ]; then
    if ! "$program" "$here/found/$target"/* >"$build/$target.found.log" 2>&1; then
        echo "$target: an input kept in found/$target still breaks it (see $build/$target.found.log)"
        grep -E "property broken|expected|got  |runtime error|ERROR: " "$build/$target.found.log" | head -6
        exit 1
    fi
fi

log=$build/$target.log
corpus=$build/corpus/$target
rm -rf "$corpus"
mkdir -p "$corpus" "$build/artifacts"
cp "$seeds"/* "$corpus"/
status=0
"$program" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $status -eq 0 ]; then
    echo "$target: passed, ${runs:-?} executions in $seconds s"
    exit 0
fi
echo "$target: FAILED, ${runs:-?} executions in $seconds s (log: $log)"
grep -E "property broken|expected|got  |ERROR: |SUMMARY|Test unit written" "$log" | head -20
exit 1
