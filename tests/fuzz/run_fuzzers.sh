#!/bin/sh
# Builds every fuzz target with clang and libFuzzer (address and undefined
# behaviour sanitizers on), the build in libfuzzer/, and runs each in turn
# for a bounded time with run_target.sh: the inputs kept in found/ first,
# then the fuzzer from a scratch copy of its seed corpus.
# Usage: run_fuzzers.sh BUILD_DIR [SECONDS]   (SECONDS per target, default 30)
# CLANGXX names the compiler (default clang++).
# Exits non-zero when a target fails to build, breaks a property or crashes.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
seconds=${2:-30}
compiler=${CLANGXX:-clang++}
if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "$compiler not found: the fuzz targets need clang and libclang-rt-dev" >&2
    exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here/libfuzzer" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DREQSRV_WERROR=ON >"$build/configure.log" ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

failed=""
targets=""
while read -r target corpus; do
    targets="$targets $target"
    "$here/run_target.sh" "$build" "$target" "$corpus" "$seconds" || failed="$failed $target"
done <"$build/targets.txt"

if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed (logs in $build)"
    exit 1
fi
echo "fuzzing passed:$targets"
