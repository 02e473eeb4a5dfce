#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

build_dir="${OVLO_BUILD_DIR:-build}"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
