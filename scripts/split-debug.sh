#!/usr/bin/env bash
# Moves the debug information of ELF files into a folder of separate debug files, named by GNU
# build ID as debuggers and scripts/symbolize.sh look for them, and strips the files.
#
#   scripts/split-debug.sh SYMBOLS_DIR FILE...
#
# Each FILE keeps its build ID note and gets a .gnu_debuglink to its debug file
# (SYMBOLS_DIR/.build-id/ab/cdef....debug); FILE is replaced by the stripped copy.
set -euo pipefail

symbols="${1:?usage: split-debug.sh SYMBOLS_DIR FILE...}"
shift

for file in "$@"; do
    buildId="$(readelf -n "$file" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p')"
    [[ -n "$buildId" ]] || { echo "split-debug.sh: $file has no GNU build ID" >&2; exit 1; }

    debugFile="$symbols/.build-id/${buildId:0:2}/${buildId:2}.debug"
    mkdir -p "$(dirname "$debugFile")"
    objcopy --only-keep-debug --compress-debug-sections=zlib "$file" "$debugFile"
    chmod 0644 "$debugFile"

    stripped="$(mktemp "$file.XXXXXX")"
    objcopy --strip-unneeded --remove-section=.comment \
        --add-gnu-debuglink="$debugFile" "$file" "$stripped"
    chmod --reference="$file" "$stripped"
    mv -f "$stripped" "$file"
done
