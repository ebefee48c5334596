#!/bin/sh
# Builds every fuzz target with clang and libFuzzer (address and undefined
# behaviour sanitizers on) and runs each for a bounded time from a scratch
# copy of its seed corpus, after replaying the inputs kept in found/.
# Usage: run_fuzzers.sh BUILD_DIR [SECONDS]   (SECONDS per target, default 30)
# Exits non-zero when a target fails to build, breaks a property or crashes.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
seconds=${2:-30}
compiler=${CLANGXX:-clang++}
if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "$compiler not found: the fuzz targets need clang and libclang-rt-14-dev" >&2
    exit 1
fi
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Wpedantic -Werror -I $top/platform -I $top/service -I $here"
core="platform/bounded_text platform/child_program platform/command_line platform/environment
      platform/file_search platform/interrupt_vectors platform/program_stop platform/text_file
      service/packing service/plain_name service/report service/server_settings service/service_request"
shared="memory_seam fuzz_check line_model"

# Builds the targets given after the variant name, over the core compiled
# with the extra flags given as the second argument.
build_variant() {
    variant=$1
    limits=$2
    shift 2
    mkdir -p "$build/obj/$variant"
    objects=""
    for source in $core; do
        object="$build/obj/$variant/$(echo "$source" | tr / _).o"
        # shellcheck disable=SC2086
        $compiler $flags $limits -c "$top/$source.cpp" -o "$object"
        objects="$objects $object"
    done
    for source in $shared; do
        object="$build/obj/$variant/fuzz_$source.o"
        # shellcheck disable=SC2086
        $compiler $flags $limits -c "$here/$source.cpp" -o "$object"
        objects="$objects $object"
    done
    for target in "$@"; do
        name=$target
        [ "$variant" = host ] || name=${target}_$variant
        # shellcheck disable=SC2086
        $compiler $flags $limits -fsanitize=fuzzer "$here/${target}_fuzz.cpp" $objects -o "$build/${name}_fuzz"
    done
}

# The host's limits; the DOS build's paths of 79 and tails of 126
# characters, where the search's cut-off paths differ; and the DOS build's
# 128-byte text buffer, whose block edges the inputs reach.
build_variant host "" text_file settings request report search
build_variant dos "-DREQSRV_PATH_LIMIT=79 -DREQSRV_TAIL_LIMIT=126" search
build_variant block "-DREQSRV_TEXT_BLOCK=128" text_file report
targets="text_file text_file_block settings request report report_block search search_dos"

failed=""
for target in $targets; do
    log="$build/$target.log"
    if [ -d "$here/found/$target" ] && [ -n "$(ls -A "$here/found/$target")" ]; then
        if ! "$build/${target}_fuzz" "$here/found/$target"/* >"$build/$target.found.log" 2>&1; then
            echo "$target: an input kept in found/$target still breaks it (see $build/$target.found.log)"
            grep -E "property broken|expected|got  |runtime error|ERROR: " "$build/$target.found.log" | head -6
            failed="$failed $target"
            continue
        fi
    fi
    corpus="$build/corpus/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$build/artifacts"
    base=${target%_dos}
    cp "$here/corpus/${base%_block}"/* "$corpus"/
    if "$build/${target}_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
        outcome=passed
    else
        outcome=FAILED
        failed="$failed $target"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $outcome, ${runs:-?} executions in ${seconds} s"
    if [ "$outcome" = FAILED ]; then
        grep -E "property broken|expected|got  |ERROR: |SUMMARY|Test unit written" "$log" | head -20
    fi
done

if [ -n "$failed" ]; then
    echo "fuzzing failed:$failed (logs in $build)"
    exit 1
fi
echo "fuzzing passed: $targets"
