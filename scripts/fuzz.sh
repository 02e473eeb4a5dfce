#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs every fuzz target for a bounded time on the seeds in fuzz/corpus, as many
# targets at once as there are cores (a target runs on one). Fails when a target crashes; the
# crashing input is left in build-fuzz/crashes/<target>/ and belongs in
# fuzz/regressions/<target>/ once fixed, where the normal build's test runs it. The inputs each
# target found are kept in build-fuzz/corpus/<target>/, so every run goes on from the last.
#
#   OVLO_FUZZ_SECONDS   seconds per target (default 30)
#   OVLO_FUZZ_JOBS      targets run at once (default: the number of cores)
#   OVLO_FUZZ_TARGETS   targets to run (default: all, see cmake/Fuzz.cmake)
#   OVLO_FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${OVLO_FUZZ_SECONDS:-30}"
jobs_at_once="${OVLO_FUZZ_JOBS:-$(nproc)}"
build_dir="${OVLO_FUZZ_BUILD_DIR:-build-fuzz}"
targets="${OVLO_FUZZ_TARGETS:-state-blob modulation-state preset-document page-message audio-file user-preset-file parameter-text loopback-address view-settings}"

cmake -S . -B "$build_dir" -G Ninja -DOVLO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
# shellcheck disable=SC2046,SC2086
cmake --build "$build_dir" -j "$(nproc)" --target $(printf 'ovlo-fuzz-%s ' $targets)

# JUCE keeps a few process-wide singletons alive until exit: leaks are not what these hunt.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

# One target: its log in $build_dir/<target>.log, a <target>.crashed mark when it failed.
fuzz_target() {
    local target="$1" corpus="$build_dir/corpus/$1" crashes="$build_dir/crashes/$1"
    local seeds=() folder
    mkdir -p "$corpus" "$crashes"
    rm -f "$build_dir/$target.crashed"
    # Seeds from the repository are read, new inputs go to the build folder's corpus.
    for folder in "fuzz/corpus/$target" "fuzz/regressions/$target"; do
        [ -d "$folder" ] && seeds+=("$folder")
    done
    "$build_dir/ovlo-fuzz-$target" "$corpus" "${seeds[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -print_final_stats=1 2> "$build_dir/$target.log" ||
        touch "$build_dir/$target.crashed"
}

# Stops the targets still running when the script is interrupted or fails.
trap 'kill $(jobs -p) 2> /dev/null || true' EXIT

echo
echo "Fuzzing $targets for $seconds s each, $jobs_at_once at once"
for target in $targets; do
    while (($(jobs -rp | wc -l) >= jobs_at_once)); do
        wait -n || true
    done
    fuzz_target "$target" &
done
wait

failed=()
for target in $targets; do
    echo "$target:"
    if [ -e "$build_dir/$target.crashed" ]; then
        failed+=("$target")
        tail -n 60 "$build_dir/$target.log"
    fi
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)" \
        "$build_dir/$target.log" | sed "s/^/  /" || true
done
trap - EXIT

if ((${#failed[@]})); then
    echo
    echo "Fuzz targets that crashed: ${failed[*]} (inputs in $build_dir/crashes/)"
    exit 1
fi
echo
echo "Fuzzing found no crash."
