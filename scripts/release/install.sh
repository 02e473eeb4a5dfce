#!/usr/bin/env bash
# Installs oVlo from this folder: both products as LV2 and VST3 plug-ins and standalone apps,
# ovlo-render and ovlo-ui, their man pages, menu entries and the manual.
#
#   ./install.sh            for the current user: ~/.lv2, ~/.vst3, ~/.local/bin (the apps and
#                           tools, the page archive beside them), ~/.local/lib/ovlo (the web view
#                           helper), ~/.local/share (menu entries, icons, man pages, manual)
#   ./install.sh --system   for everyone, under /usr/local (run as root)
#
# Every file and every folder it creates is listed in <share>/ovlo/installed-files;
# <share>/ovlo/uninstall.sh (a copy of ./uninstall.sh) removes exactly those, and nothing else.
# Installing again first removes what the earlier install listed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

case "${1:-}" in
    --system)
        lv2=/usr/local/lib/lv2 vst3=/usr/local/lib/vst3 bin=/usr/local/bin
        lib=/usr/local/lib/ovlo share=/usr/local/share ;;
    "")
        lv2="$HOME/.lv2" vst3="$HOME/.vst3" bin="$HOME/.local/bin"
        lib="$HOME/.local/lib/ovlo" share="${XDG_DATA_HOME:-$HOME/.local/share}" ;;
    *)
        echo "usage: install.sh [--system]" >&2
        exit 2 ;;
esac

record="$share/ovlo/installed-files"
if [[ -f "$record" ]]; then
    echo "Removing the earlier install first"
    "$here/uninstall.sh" "$@"
fi

listed=()

# Creates the folder and every missing folder above it, listing the ones it made.
makeFolder() {
    local folder="$1" missing=()
    while [[ ! -d "$folder" ]]; do
        missing=("$folder" "${missing[@]}")
        folder="$(dirname "$folder")"
    done
    for folder in "${missing[@]}"; do
        mkdir "$folder"
        listed+=("$folder/")
    done
}

# Copies a file or a whole folder to DEST (replacing what is there), listing everything.
put() {
    local from="$1" to="$2" mode="${3:-}"
    makeFolder "$(dirname "$to")"
    if [[ -d "$from" ]]; then
        rm -rf "$to"
        cp -r "$from" "$to"
        while IFS= read -r -d '' entry; do
            [[ -d "$entry" ]] && listed+=("$entry/") || listed+=("$entry")
        done < <(find "$to" -print0)
    else
        rm -f "$to"
        cp "$from" "$to"
        [[ -n "$mode" ]] && chmod "$mode" "$to"
        listed+=("$to")
    fi
}

for product in "oVlo Pro" "oVlo Free"; do
    package="$(echo "${product// /-}" | tr '[:upper:]' '[:lower:]')"
    put "$here/lv2/$product.lv2" "$lv2/$product.lv2"
    put "$here/vst3/$product.vst3" "$vst3/$product.vst3"
    put "$here/bin/$product" "$bin/$product" 755
    put "$here/share/icons/$package.svg" "$share/icons/hicolor/scalable/apps/$package.svg"
    # The menu entry starts the app by its full path.
    makeFolder "$share/applications"
    sed "s|^Exec=.*|Exec=\"$bin/$product\"|" "$here/share/applications/$package.desktop" \
        > "$share/applications/$package.desktop"
    listed+=("$share/applications/$package.desktop")
done
for tool in ovlo-render ovlo-ui; do
    put "$here/bin/$tool" "$bin/$tool" 755
done
for archive in "$here"/bin/ovlo-gui-*.zip; do
    put "$archive" "$bin/$(basename "$archive")" 644
done
put "$here/lib/ovlo/ovlo-webview" "$lib/ovlo-webview" 755
for page in "$here"/share/man/man1/*.1.gz; do
    put "$page" "$share/man/man1/$(basename "$page")" 644
done
put "$here/share/doc" "$share/doc/ovlo"
put "$here/uninstall.sh" "$share/ovlo/uninstall.sh" 755

# The list itself is the last thing removed; it names itself.
makeFolder "$share/ovlo"
listed+=("$record")
printf '%s\n' "${listed[@]}" > "$record"

echo "Installed oVlo $(cat "$here/share/doc/VERSION" 2> /dev/null || true)"
echo "  LV2:   $lv2/oVlo Pro.lv2, $lv2/oVlo Free.lv2"
echo "  VST3:  $vst3/oVlo Pro.vst3, $vst3/oVlo Free.vst3"
echo "  apps:  $bin/oVlo Pro, $bin/oVlo Free, $bin/ovlo-render, $bin/ovlo-ui"
echo "  remove with: $share/ovlo/uninstall.sh${1:+ $1}"
