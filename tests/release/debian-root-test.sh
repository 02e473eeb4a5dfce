#!/usr/bin/env bash
# The Debian packages as a Debian 12 user installs them: a fresh Debian 12 root made with
# debootstrap (minbase, from Debian's mirror), the three packages installed with apt (which
# fetches exactly the dependencies they declare, so a missing or -dev dependency shows here),
# then lv2ls lists both plug-ins from /usr/lib/lv2, lv2_validate finds no error in their
# bundles there, the build tree's lilv tests (Lv2Plugin.*) pass against those installed bundles,
# lv2apply renders a sine through each,
# ovlo-render --version and a render work, and `apt-get purge` leaves none of the packages'
# files or folders behind.
#
#   tests/release/debian-root-test.sh [OUT_DIR]     (default out/release; run as root)
#
# The lilv tests come from the build tree (OVLO_BUILD_DIR, default build).
#
# OVLO_DEBIAN_MIRROR overrides the mirror (default http://deb.debian.org/debian). The standalone
# app's JACK path is checked by install-test.sh with the same binaries.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/../.." && pwd)"
out="$(cd "${1:-$top/out/release}" && pwd)"
version="$(tr -d '[:space:]' < "$top/VERSION")"
build="$(cd "${OVLO_BUILD_DIR:-$top/build}" && pwd)"
[[ -x "$build/ovlo-host-tests" ]] || { echo "debian-root-test.sh: no $build/ovlo-host-tests" >&2; exit 1; }
mirror="${OVLO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

[[ "$(id -u)" == 0 ]] || { echo "debian-root-test.sh: run as root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap > /dev/null || { echo "debian-root-test.sh: debootstrap is missing" >&2; exit 1; }

root="$(mktemp -d /tmp/ovlo-debian-root.XXXXXX)"
mounted=""
cleanup() {
    local status=$?
    [[ -n "$mounted" ]] && umount "$root/proc" 2> /dev/null || true
    rm -rf --one-file-system "$root"
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "--- debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.log" 2>&1 || fail "debootstrap: $(tail -5 "$root.log")"
rm -f "$root.log"
mount -t proc proc "$root/proc" && mounted=1

echo "--- apt installs the packages and what they depend on"
mkdir -p "$root/tmp/release"
cp "$out"/ovlo-{pro,free,tools}_"${version}"_amd64.deb "$root/tmp/release/"
in_root apt-get update -q > /dev/null
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends \
    /tmp/release/ovlo-pro_"$version"_amd64.deb /tmp/release/ovlo-free_"$version"_amd64.deb \
    /tmp/release/ovlo-tools_"$version"_amd64.deb lilv-utils > "$root/tmp/apt.log" 2>&1 \
    || fail "apt-get install: $(tail -20 "$root/tmp/apt.log")"
if in_root dpkg-query -W -f '${Package}\n' | grep -- '-dev$'; then
    fail "a -dev package came with the release"
fi

echo "--- the installed plug-ins and tools"
# lv2_validate (lv2-dev, with sordi's sord_validate) checks the installed bundles; it comes only
# now, after the check above.
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends lv2-dev sordi \
    > "$root/tmp/apt-validate.log" 2>&1 || fail "apt-get install lv2-dev sordi: $(tail -5 "$root/tmp/apt-validate.log")"
for product in "oVlo Pro" "oVlo Free"; do
    in_root sh -c "cd '/usr/lib/lv2/$product.lv2' && lv2_validate ./*.ttl" > "$root/tmp/validate.log" 2>&1 || true
    grep -q "Found 0 errors" "$root/tmp/validate.log" || fail "lv2_validate $product: $(tail -20 "$root/tmp/validate.log")"
    echo "lv2_validate $product: $(grep "Found" "$root/tmp/validate.log")"
done
# The same lilv tests as the build tree's, run here against the bundles dpkg put into the root.
OVLO_LV2_INSTALLED="$root/usr/lib/lv2" "$build/ovlo-host-tests" --gtest_filter='Lv2Plugin.*' \
    > "$root/tmp/host-tests.log" 2>&1 \
    || fail "Lv2Plugin tests against /usr/lib/lv2: $(grep -E "FAILED|Failure" -A5 "$root/tmp/host-tests.log" | head -40)"
echo "Lv2Plugin tests against /usr/lib/lv2: $(grep -E "^\[  PASSED  \]" "$root/tmp/host-tests.log")"
listed="$(in_root lv2ls)"
for uri in https://ovlo.audio/plugins/ovlo-pro https://ovlo.audio/plugins/ovlo-free; do
    grep -qx "$uri" <<< "$listed" || fail "lv2ls does not list $uri: $listed"
done
python3 "$here/wav-tool.py" sine "$root/tmp/sine.wav"
level() { python3 "$here/wav-tool.py" measure "$1" | cut -d " " -f 1; }
for name in pro free; do
    in_root lv2apply -i /tmp/sine.wav -o "/tmp/lv2apply-$name.wav" "https://ovlo.audio/plugins/ovlo-$name" > /dev/null \
        || fail "lv2apply ovlo-$name"
    rms="$(level "$root/tmp/lv2apply-$name.wav")"
    python3 -c "import sys; sys.exit(0 if $rms > 0.01 else 1)" || fail "lv2apply ovlo-$name: silent output ($rms)"
    echo "lv2apply ovlo-$name: RMS $rms"
done
[[ "$(in_root ovlo-render --version)" == "ovlo-render $version" ]] || fail "ovlo-render --version"
in_root ovlo-render /tmp/sine.wav /tmp/rendered.wav --quiet || fail "ovlo-render could not render"
echo "ovlo-render $version renders (RMS $(level "$root/tmp/rendered.wav"))"

echo "--- apt-get purge leaves nothing of the packages"
files="$(in_root dpkg -L ovlo-pro ovlo-free ovlo-tools | grep -v -x -e '/.' -e '/usr' -e '/usr/bin' -e '/usr/lib' \
         -e '/usr/share' -e '/usr/share/doc' -e '/usr/share/man' -e '/usr/share/man/man1' -e '/usr/share/applications' \
         -e '/usr/share/icons' -e '/usr/share/icons/hicolor' -e '/usr/share/icons/hicolor/scalable' \
         -e '/usr/share/icons/hicolor/scalable/apps' -e '/usr/lib/lv2' -e '/usr/lib/vst3')"
in_root apt-get purge -y -q ovlo-pro ovlo-free ovlo-tools > /dev/null
left=""
while IFS= read -r path; do
    [[ -n "$path" ]] || continue # dpkg -L puts a blank line between packages
    if [[ -e "$root$path" || -L "$root$path" ]]; then left+="$path"$'\n'; fi
done <<< "$files"
[[ -z "$left" ]] || fail "left behind by apt-get purge: $left"
echo "PASS: the Debian packages install into a fresh Debian 12 root, work, and purge without a trace"
