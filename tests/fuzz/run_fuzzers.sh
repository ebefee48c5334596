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

# The host's path limits, and the DOS build's (79 and 126), where the
# search's cut-off paths differ.
build_variant host "" text_file settings request report search
build_variant dos "-DREQSRV_PATH_LIMIT=79 -DREQSRV_TAIL_LIMIT=126" search

# The packer's Deflate: the packer's own sources over the host variant's
# core and seam, and zlib to inflate what it makes.
zipmove="archive_update bit_output crc32 deflate_block deflate_memory deflate_stream deflate_tables
         file_io huffman_code match_finder old_archive optimal_parse pack_request parse_costs
         path_names zip_format"
mkdir -p "$build/obj/zipmove"
objects=""
for source in $zipmove; do
    object="$build/obj/zipmove/$source.o"
    # shellcheck disable=SC2086
    $compiler $flags -I "$top/tools/zipmove" -c "$top/tools/zipmove/$source.cpp" -o "$object"
    objects="$objects $object"
done
# shellcheck disable=SC2086
$compiler $flags -I "$top/tools/zipmove" -fsanitize=fuzzer "$here/deflate_fuzz.cpp" $objects \
    "$build"/obj/host/*.o -lz -o "$build/deflate_fuzz"

targets="text_file settings request report search search_dos deflate"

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
    cp "$here/corpus/${target%_dos}"/* "$corpus"/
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
