#!/usr/bin/env bash
# Turns the stack of a crash report into function names and source lines.
#
#   scripts/symbolize.sh REPORT SYMBOLS_DIR
#
# REPORT is a crash_report.json; SYMBOLS_DIR holds the release's debug files by GNU build ID
# (SYMBOLS_DIR/.build-id/ab/cdef....debug, as scripts/package.sh ships them; the system's
# /usr/lib/debug is searched too). Each frame line of the report ends with
# "module=NAME buildId=HEX offset=0xHEX"; every frame is printed with its module, and, where a
# debug file of that build ID is found, its function(s) (inlined ones included) and file:line.
# Frames are return addresses, looked up one byte earlier (inside the call that was made), except
# the one after a "[signal frame]": that is the instruction the signal interrupted.
set -euo pipefail

report="${1:?usage: symbolize.sh REPORT SYMBOLS_DIR}"
symbols="${2:?usage: symbolize.sh REPORT SYMBOLS_DIR}"
[[ -r "$report" ]] || { echo "symbolize.sh: cannot read $report" >&2; exit 1; }
[[ -d "$symbols" ]] || { echo "symbolize.sh: $symbols is not a folder" >&2; exit 1; }

if command -v addr2line > /dev/null; then
    lookup=(addr2line -f -C -i -e)
elif command -v eu-addr2line > /dev/null; then
    lookup=(eu-addr2line -f -C -i -e)
else
    echo "symbolize.sh: needs addr2line (binutils) or eu-addr2line (elfutils)" >&2
    exit 1
fi

# One "index<TAB>module<TAB>buildId<TAB>offset<TAB>symbol line" a frame.
frames="$(python3 - "$report" << 'PYTHON'
import json, re, sys
with open(sys.argv[1], encoding="utf-8", errors="replace") as file:
    trace = json.load(file).get("stackTrace", "")
frame = re.compile(r"^(.*?) module=(\S+)(?: buildId=([0-9a-f]+))? offset=(0x[0-9a-f]+)$")
for index, line in enumerate(trace.splitlines()):
    match = frame.match(line)
    if match:
        symbol, module, build_id, offset = match.groups()
        print("\t".join([str(index), module, build_id or "-", offset, symbol.replace("\t", " ")]))
    else:
        print("\t".join([str(index), "?", "-", "-", line.replace("\t", " ")]))
PYTHON
)"

afterSignal=0
while IFS=$'\t' read -r index module buildId offset symbol; do
    exact=$afterSignal
    [[ "$symbol" == *"[signal frame]" ]] && afterSignal=1 || afterSignal=0
    debugFile=""
    if [[ "$buildId" != "-" ]]; then
        for candidate in "$symbols/.build-id/${buildId:0:2}/${buildId:2}.debug" \
                         "/usr/lib/debug/.build-id/${buildId:0:2}/${buildId:2}.debug"; do
            [[ -r "$candidate" ]] && { debugFile="$candidate"; break; }
        done
    fi

    if [[ -z "$debugFile" ]]; then
        printf '#%-3s %s %s  %s\n' "$index" "$module" "$offset" "$symbol"
        continue
    fi

    address=$((offset))
    (( exact == 0 && address > 0 )) && address=$((address - 1))
    printf '#%-3s %s %s\n' "$index" "$module" "$offset"
    "${lookup[@]}" "$debugFile" "$(printf '0x%x' "$address")" | paste - - |
        while IFS=$'\t' read -r function place; do
            printf '       %s at %s\n' "$function" "$place"
        done
done <<< "$frames"
