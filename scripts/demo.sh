#!/usr/bin/env bash
# The main job: installs what is needed, builds, installs the plug-ins for this user, and renders
# the demo loop through "oVlo Pro" with a morph sweep.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
# Only what is installed and run below: both products in every format and the tools.
OVLO_BUILD_TARGETS="OvloPro_LV2 OvloPro_VST3 OvloPro_Standalone OvloFree_LV2 OvloFree_VST3
    OvloFree_Standalone ovlo-webview ovlo-render ovlo-ui ovlo-demo-loop" ./scripts/build.sh
./scripts/install-plugins.sh

build_dir="${OVLO_BUILD_DIR:-build}"
mkdir -p out
"$build_dir/ovlo-demo-loop" out/demo-loop.wav
"$build_dir/ovlo-render" out/demo-loop.wav out/demo-morph-sweep.wav --morph-sweep 0:127

echo
echo "LV2 plug-ins visible to hosts:"
lv2ls | grep -i ovlo || true
echo
echo "Demo render written to: $(pwd)/out/demo-morph-sweep.wav"
