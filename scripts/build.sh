#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tools, tests) into build/ (or $OVLO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${OVLO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$(nproc)"
