#!/usr/bin/env bash
# Installs both products for the current user: LV2 bundles to ~/.lv2, VST3 bundles to ~/.vst3,
# the standalone apps and ovlo-render to ~/.local/bin (the standalone apps' page archive beside
# them, their web view helper in ~/.local/lib/ovlo).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${OVLO_BUILD_DIR:-build}"
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$HOME/.local/bin" "$HOME/.local/lib/ovlo"

for product in "oVlo Pro" "oVlo Free"; do
    target="${product// /}"
    artefacts="$build_dir/${target/oVlo/Ovlo}_artefacts/Release"
    rm -rf "$HOME/.lv2/$product.lv2" "$HOME/.vst3/$product.vst3"
    cp -r "$artefacts/LV2/$product.lv2" "$HOME/.lv2/"
    cp -r "$artefacts/VST3/$product.vst3" "$HOME/.vst3/"
    install -m 755 "$artefacts/Standalone/$product" "$HOME/.local/bin/$product"
    install -m 644 "$artefacts/Standalone/"ovlo-gui-*.zip "$HOME/.local/bin/"
    echo "Installed $product: ~/.lv2/$product.lv2, ~/.vst3/$product.vst3, ~/.local/bin/$product"
done
install -m 755 "$build_dir/ovlo-webview" "$HOME/.local/lib/ovlo/ovlo-webview"
install -m 755 "$build_dir/ovlo-render" "$HOME/.local/bin/ovlo-render"
install -m 755 "$build_dir/ovlo-ui" "$HOME/.local/bin/ovlo-ui"
install -m 644 "$build_dir/"ovlo-gui-*.zip "$HOME/.local/bin/"
echo "Installed ovlo-render and ovlo-ui: ~/.local/bin/ovlo-render, ~/.local/bin/ovlo-ui"
