#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs every fuzz target for a bounded time on the seeds in fuzz/corpus.
# Fails when a target crashes; the crashing input is left in build-fuzz/crashes/<target>/ and
# belongs in fuzz/regressions/<target>/ once fixed, where the normal build's test runs it.
#
#   OVLO_FUZZ_SECONDS   seconds per target (default 60)
#   OVLO_FUZZ_TARGETS   targets to run (default: all, see cmake/Fuzz.cmake)
#   OVLO_FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${OVLO_FUZZ_SECONDS:-60}"
build_dir="${OVLO_FUZZ_BUILD_DIR:-build-fuzz}"
targets="${OVLO_FUZZ_TARGETS:-state-blob modulation-state preset-document page-message audio-file user-preset-file parameter-text loopback-address}"

cmake -S . -B "$build_dir" -G Ninja -DOVLO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" --target $(printf 'ovlo-fuzz-%s ' $targets)

# JUCE keeps a few process-wide singletons alive until exit: leaks are not what these hunt.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

failed=()
for target in $targets; do
    corpus="$build_dir/corpus/$target"
    crashes="$build_dir/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo
    echo "Fuzzing $target for $seconds s"
    # Seeds from the repository are read, new inputs go to the build folder's corpus.
    seeds=()
    for folder in "fuzz/corpus/$target" "fuzz/regressions/$target"; do
        [ -d "$folder" ] && seeds+=("$folder")
    done
    if ! "$build_dir/ovlo-fuzz-$target" "$corpus" "${seeds[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -print_final_stats=1 2> "$build_dir/$target.log"; then
        failed+=("$target")
        tail -n 60 "$build_dir/$target.log"
    fi
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)" \
        "$build_dir/$target.log" | sed "s/^/  /" || true
done

if ((${#failed[@]})); then
    echo
    echo "Fuzz targets that crashed: ${failed[*]} (inputs in $build_dir/crashes/)"
    exit 1
fi
echo
echo "Fuzzing found no crash."
