#!/usr/bin/env bash
# Configures and builds into build/ (or $OVLO_BUILD_DIR): everything (plug-ins, tools, tests), or
# only the targets named in $OVLO_BUILD_TARGETS. Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${OVLO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" ${OVLO_BUILD_TARGETS:+--target $OVLO_BUILD_TARGETS}
