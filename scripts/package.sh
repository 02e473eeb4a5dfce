#!/usr/bin/env bash
# Builds the release artefacts from the committed tree (HEAD), in Release mode, stripped and
# reproducible, into out/release (or the folder given):
#
#   ovlo-pro_VERSION_amd64.deb, ovlo-free_VERSION_amd64.deb, ovlo-tools_VERSION_amd64.deb
#   ovlo-VERSION-linux-x86_64.tar.xz          both products in every format, the tools, install.sh
#   ovlo-VERSION-debug-symbols.tar.xz         .build-id/xx/yyyy.debug for every shipped binary
#   lintian-<package>.txt                     what lintian says about each package
#   SHA256SUMS
#
#   scripts/package.sh [OUT_DIR]
#
# The tree is exported with `git archive` (uncommitted changes are not part of a release) into
# build-package/, and every time stamp is the last commit's (SOURCE_DATE_EPOCH): the same commit
# gives the same bytes. Debug information is built with the source folder mapped to
# /usr/src/ovlo-VERSION, split off by GNU build ID (scripts/split-debug.sh) and shipped apart.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

version="$(head -n 1 VERSION | tr -d '[:space:]')"
out="$(mkdir -p "${1:-out/release}" && cd "${1:-out/release}" && pwd)"
work="$root/build-package"
src="$work/src"
build="$work/build"
stage="$work/stage"
symbols="$work/symbols"

export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export TZ=UTC LC_ALL=C.UTF-8
umask 022

[[ -z "$(git status --porcelain --untracked-files=no)" ]] \
    || echo "package.sh: uncommitted changes are left out; the release is built from HEAD" >&2

for tool in dpkg-deb dpkg-shlibdeps objcopy readelf xz gzip git; do
    command -v "$tool" > /dev/null || { echo "package.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

#==============================================================================
# Build
rm -rf "$src" "$stage" "$symbols"
mkdir -p "$src" "$build"
git archive --format=tar HEAD | tar -x -C "$src"

debugFlags="-g -ffile-prefix-map=$src=/usr/src/ovlo-$version -ffile-prefix-map=$build=/usr/src/ovlo-$version/build"
linkFlags="-Wl,-z,relro,-z,now"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=$debugFlags" "-DCMAKE_CXX_FLAGS=$debugFlags" "-DCMAKE_EXE_LINKER_FLAGS=$linkFlags" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$linkFlags" "-DCMAKE_MODULE_LINKER_FLAGS=$linkFlags" > "$work/configure.log"
cmake --build "$build" -j "$(nproc)" --target \
    OvloPro_LV2 OvloPro_VST3 OvloPro_Standalone OvloFree_LV2 OvloFree_VST3 OvloFree_Standalone \
    ovlo-render ovlo-ui ovlo-webview

#==============================================================================
# Files of each package, staged as they install (stage/<package>/...)
productFolder() { echo "$build/${1/oVlo /Ovlo}_artefacts/Release"; }
archive="ovlo-gui-$version.zip"

stageProduct() {
    local product="$1" package="$2" root="$stage/$2" artefacts
    artefacts="$(productFolder "$product")"

    mkdir -p "$root/usr/lib/lv2" "$root/usr/lib/vst3" "$root/usr/lib/$package" "$root/usr/bin"
    cp -r "$artefacts/LV2/$product.lv2" "$root/usr/lib/lv2/"
    cp -r "$artefacts/VST3/$product.vst3" "$root/usr/lib/vst3/"
    # The app finds its page archive and web view helper beside its own file, through the link.
    cp "$artefacts/Standalone/$product" "$artefacts/Standalone/$archive" \
        "$artefacts/Standalone/ovlo-webview" "$root/usr/lib/$package/"
    ln -s "../lib/$package/$product" "$root/usr/bin/$package"

    install -D -m 644 "$src/Resources/release/$package.desktop" "$root/usr/share/applications/$package.desktop"
    install -D -m 644 "$src/Resources/release/ovlo.svg" "$root/usr/share/icons/hicolor/scalable/apps/$package.svg"
    manPage "$package" "$root"
}

stageTools() {
    local root="$stage/ovlo-tools"
    mkdir -p "$root/usr/bin" "$root/usr/lib/ovlo-tools"
    cp "$build/ovlo-render" "$root/usr/bin/"
    cp "$build/ovlo-ui" "$build/$archive" "$root/usr/lib/ovlo-tools/"
    ln -s ../lib/ovlo-tools/ovlo-ui "$root/usr/bin/ovlo-ui"
    manPage ovlo-render "$root"
    manPage ovlo-ui "$root"
}

manPage() {
    mkdir -p "$2/usr/share/man/man1"
    sed "s/@VERSION@/$version/" "$src/Resources/release/man/$1.1" | gzip -9n > "$2/usr/share/man/man1/$1.1.gz"
}

docs() {
    local package="$1" doc="$stage/$1/usr/share/doc/$1"
    mkdir -p "$doc"
    cat > "$doc/copyright" << EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: oVlo
Source: https://ovlo.audio

Files: *
Copyright: 2026 oVlo developers
License: GPL-3+

License: GPL-3+
 This program is free software: you can redistribute it and/or modify it under the terms of
 the GNU General Public License as published by the Free Software Foundation, either version 3
 of the License, or (at your option) any later version.
 .
 On Debian systems, the complete text of the GNU General Public License version 3 can be found
 in /usr/share/common-licenses/GPL-3.
EOF
    changelog "$package" | gzip -9n > "$doc/changelog.gz"
    cp "$src/docs/manual.md" "$doc/"
    if [[ -d "$src/docs/manual" ]]; then
        cp -r "$src/docs/manual" "$doc/"
    fi
}

# The Debian changelog, made from CHANGELOG.md: one entry per version, newest first.
changelog() {
    local package="$1" date
    date="$(date -u -d "@$SOURCE_DATE_EPOCH" -R)"
    awk -v package="$package" -v date="$date" '
        function close_entry() { if (open) printf "\n -- oVlo developers <packages@ovlo.audio>  %s\n\n", date; open = 0 }
        /^## / { close_entry(); printf "%s (%s) stable; urgency=medium\n\n", package, $2; open = 1; next }
        open && /^- / { sub(/^- /, "  * "); print; next }
        open && /^  / { print "    " substr($0, 3); next }
        END { close_entry() }
    ' "$src/CHANGELOG.md"
}

stageProduct "oVlo Pro" ovlo-pro
stageProduct "oVlo Free" ovlo-free
stageTools
for package in ovlo-pro ovlo-free ovlo-tools; do docs "$package"; done

#==============================================================================
# Debug information apart, every binary stripped (copies of one file share one debug file)
mapfile -d '' binaries < <(find "$stage" -type f -print0 | sort -z)
elfFiles=()
for file in "${binaries[@]}"; do
    [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] && elfFiles+=("$file")
done
"$src/scripts/split-debug.sh" "$symbols" "${elfFiles[@]}"

#==============================================================================
# Debian packages
description() {
    case "$1" in
        ovlo-pro) echo "morphing multi-band EQ with saturation (LV2, VST3, standalone)
 oVlo Pro is a morphing multi-band EQ: a preset holds up to 24 EQ points
 and several states, and the Morph control glides through them. Every
 band can saturate, with oversampling up to 16x. This package holds the
 LV2 and VST3 plug-ins and the standalone app, which plays through JACK
 (PipeWire's JACK included) or ALSA." ;;
        ovlo-free) echo "morphing multi-band EQ (LV2, VST3, standalone)
 oVlo Free is a morphing multi-band EQ: a preset holds up to 24 EQ points
 and several states, and the Morph control glides through them. This
 package holds the LV2 and VST3 plug-ins and the standalone app, which
 plays through JACK (PipeWire's JACK included) or ALSA." ;;
        ovlo-tools) echo "command-line tools of the oVlo morphing EQ
 ovlo-render runs audio files through oVlo Pro or oVlo Free offline
 (presets, parameters, morph sweeps, modulation, saved states); ovlo-ui
 serves the oVlo editor page to a web browser without a plug-in host." ;;
    esac
}

buildDeb() {
    local package="$1" root="$stage/$1" depends size
    mkdir -p "$work/shlibs/debian" "$root/DEBIAN"
    printf 'Source: ovlo\n\nPackage: %s\nArchitecture: amd64\n' "$package" > "$work/shlibs/debian/control"
    mapfile -d '' elf < <(find "$root" -type f \( -name '*.so' -o -perm -u+x \) -print0 | sort -z)
    local elfOnly=()
    for file in "${elf[@]}"; do
        [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] && elfOnly+=("$file")
    done
    depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elfOnly[@]}" 2> "$work/shlibdeps-$package.log" \
               | sed -n 's/^shlibs:Depends=//p')"
    size="$(du -k -s --apparent-size "$root" | cut -f1)"

    {
        echo "Package: $package"
        echo "Version: $version"
        echo "Architecture: amd64"
        echo "Maintainer: oVlo developers <packages@ovlo.audio>"
        echo "Installed-Size: $size"
        echo "Depends: $depends"
        [[ "$package" != ovlo-tools ]] && echo "Suggests: jackd2 | pipewire-jack, lv2-host, ovlo-tools"
        echo "Section: sound"
        echo "Priority: optional"
        echo "Homepage: https://ovlo.audio"
        echo "Description: $(description "$package")"
    } > "$root/DEBIAN/control"

    (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
    chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    find "$root" -type d -exec chmod 755 {} +
    find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_amd64.deb" > /dev/null
}

rm -f "$out"/*.deb "$out"/*.tar.xz "$out"/lintian-*.txt "$out/SHA256SUMS"
for package in ovlo-pro ovlo-free ovlo-tools; do buildDeb "$package"; done

#==============================================================================
# Portable archive: the same files under one folder, with install.sh and uninstall.sh
portable="ovlo-$version-linux-x86_64"
pack="$work/$portable"
rm -rf "$pack"
mkdir -p "$pack/lv2" "$pack/vst3" "$pack/bin" "$pack/lib/ovlo" "$pack/share/applications" \
         "$pack/share/icons" "$pack/share/man/man1" "$pack/share/doc"
for package in ovlo-pro ovlo-free; do
    cp -r "$stage/$package/usr/lib/lv2/." "$pack/lv2/"
    cp -r "$stage/$package/usr/lib/vst3/." "$pack/vst3/"
    cp "$stage/$package/usr/lib/$package/"oVlo* "$pack/bin/"
    cp "$stage/$package/usr/share/applications/$package.desktop" "$pack/share/applications/"
    cp "$stage/$package/usr/share/icons/hicolor/scalable/apps/$package.svg" "$pack/share/icons/"
    cp "$stage/$package/usr/share/man/man1/"* "$pack/share/man/man1/"
done
cp "$stage/ovlo-pro/usr/lib/ovlo-pro/ovlo-webview" "$pack/lib/ovlo/"
cp "$stage/ovlo-tools/usr/bin/ovlo-render" "$stage/ovlo-tools/usr/lib/ovlo-tools/ovlo-ui" \
   "$stage/ovlo-tools/usr/lib/ovlo-tools/$archive" "$pack/bin/"
cp "$stage/ovlo-tools/usr/share/man/man1/"* "$pack/share/man/man1/"
cp -r "$stage/ovlo-tools/usr/share/doc/ovlo-tools/." "$pack/share/doc/"
rm -f "$pack/share/doc/changelog.gz"
cp "$src/CHANGELOG.md" "$src/VERSION" "$pack/share/doc/"
install -m 755 "$src/scripts/release/install.sh" "$src/scripts/release/uninstall.sh" "$pack/"
find "$pack" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

tarball() { # folder-parent folder output
    tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime -cf - "$2" \
        | xz -9 -T1 > "$3"
}
tarball "$work" "$portable" "$out/$portable.tar.xz"

find "$symbols" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tarball "$symbols" .build-id "$out/ovlo-$version-debug-symbols.tar.xz"

#==============================================================================
# lintian, and the checksums
if command -v lintian > /dev/null; then
    for package in ovlo-pro ovlo-free ovlo-tools; do
        lintian --info --display-info --tag-display-limit 0 "$out/${package}_${version}_amd64.deb" \
            > "$out/lintian-$package.txt" 2>&1 || true
    done
fi
(cd "$out" && sha256sum ./*.deb ./*.tar.xz | sed 's| \./| |' > SHA256SUMS)

echo "Release $version in $out:"
(cd "$out" && ls -l --time-style=+ ./*.deb ./*.tar.xz | awk '{ print "  " $NF "  (" $5 " bytes)" }')
