#!/usr/bin/env bash
# Installs what the tests need, checks the formatting, builds everything (warnings in the
# project's own targets are errors) and runs every test through ctest; then runs the concurrency
# stress tests once more in a ThreadSanitizer build and every fuzz target for a bounded time
# (scripts/fuzz.sh). The quick loop while working: `ctest --test-dir build -L unit`.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/check-format.sh
./scripts/build.sh -DOVLO_WERROR=ON

build_dir="${OVLO_BUILD_DIR:-build}"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

echo
echo "Concurrency stress tests under ThreadSanitizer:"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVLO_SANITIZER=thread
cmake --build build-tsan --target ovlo-concurrency-tests -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -R 'Concurrency'

echo
echo "Fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer):"
./scripts/fuzz.sh

# The release (scripts/package.sh: a second full build with debug information, then the packages,
# the archive, the symbols and lintian) and its install test take about as long again as all of
# the above on a cold machine, more than the CI limit allows; OVLO_TEST_RELEASE=1 runs them too.
if [[ "${OVLO_TEST_RELEASE:-0}" == 1 ]]; then
    echo
    echo "The release, installed and used (tests/release/install-test.sh):"
    ./scripts/package.sh
    OVLO_BUILD_DIR="$build_dir" tests/release/install-test.sh out/release
fi
