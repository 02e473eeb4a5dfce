#!/usr/bin/env bash
# Removes what install.sh installed, exactly: the files and folders listed in
# <share>/ovlo/installed-files. Folders are removed only when they are empty, so that files
# someone else put there (presets of another plug-in, say) stay.
#
#   uninstall.sh            the install for the current user
#   uninstall.sh --system   the install under /usr/local
set -euo pipefail

case "${1:-}" in
    --system) share=/usr/local/share ;;
    "") share="${XDG_DATA_HOME:-$HOME/.local/share}" ;;
    *) echo "usage: uninstall.sh [--system]" >&2; exit 2 ;;
esac

record="$share/ovlo/installed-files"
[[ -f "$record" ]] || { echo "uninstall.sh: no oVlo install is listed in $record" >&2; exit 1; }

mapfile -t listed < "$record"

# Files first (the list itself last), then folders, deepest first.
for entry in "${listed[@]}"; do
    [[ "$entry" == */ || "$entry" == "$record" ]] && continue
    if [[ -f "$entry" || -L "$entry" ]]; then rm -f "$entry"; fi
done
rm -f "$record"
printf '%s\n' "${listed[@]}" | grep '/$' | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- |
    while IFS= read -r folder; do
        rmdir "${folder%/}" 2> /dev/null || true
    done
echo "Removed oVlo from $share and the plug-in folders"
