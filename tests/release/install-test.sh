#!/usr/bin/env bash
# The release as a user gets it: the portable archive that scripts/package.sh made is unpacked and
# installed with its install.sh into a fresh home folder, then used as a producer would:
#
#   - lv2ls lists both plug-ins, lv2_validate finds no error in their bundles, lv2apply renders a
#     sine through each, and the build tree's LV2 tests (ovlo-host-tests, Lv2Plugin.*) pass
#     against the installed bundles
#   - ovlo-render --version prints VERSION, and a render works; ovlo-ui, started through PATH,
#     serves its page
#   - the standalone app starts on a virtual display (Xvfb) with the audio settings a user saved
#     (JACK), on a JACK server with the dummy driver (jackd2), and a sine played into its JACK
#     inputs comes out of its JACK outputs
#   - uninstall.sh leaves the home folder exactly as it was before the install (apart from the
#     settings and caches the apps and their toolkit write in ~/.config and ~/.cache while they
#     run, which stay as a user's data)
#
#   tests/release/install-test.sh [OUT_DIR]     (default out/release)
#
# OVLO_BUILD_DIR (default build/) must hold ovlo-host-tests.
#
# Every process it starts runs in a session of its own and is stopped at the end, also when a
# check fails. Needs lilv-utils, lv2-dev, sordi, xvfb, jackd2 and python3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$(cd "${1:-$root/out/release}" && pwd)"
version="$(tr -d '[:space:]' < "$root/VERSION")"
archive="$out/ovlo-$version-linux-x86_64.tar.xz"

for tool in lv2ls lv2apply lv2_validate xvfb-run jackd jack_lsp jack_connect jack_simple_client jack_rec python3 curl; do
    command -v "$tool" > /dev/null || { echo "install-test.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
build="$(cd "${OVLO_BUILD_DIR:-$root/build}" && pwd)"
[[ -x "$build/ovlo-host-tests" ]] || { echo "install-test.sh: $build/ovlo-host-tests is missing; build that target" >&2; exit 1; }
[[ -f "$archive" ]] || { echo "install-test.sh: $archive is missing; run scripts/package.sh" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do
        kill -- "-$pid" 2> /dev/null || kill "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 -- "-$pid" 2> /dev/null || true
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "--- $*"; }

# Starts a command in a session of its own (so that it and its children can be stopped together).
start() {
    local log="$1"
    shift
    setsid "$@" > "$log" 2>&1 &
    pids+=("$!")
}

# Waits up to $1 seconds for the command to succeed.
waitFor() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" > /dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

python3 "$here/wav-tool.py" sine "$work/sine.wav"
# Asserts that a file holds a sine near the frequency: level above -40 dBFS, pitch within 3 %.
assertSine() {
    local file="$1" frequency="$2" what="$3" level pitch
    [[ -s "$file" ]] || fail "$what: no output file"
    read -r level pitch < <(python3 "$here/wav-tool.py" measure "$file")
    python3 -c "import sys; sys.exit(0 if $level > 0.01 and abs($pitch - $frequency) < 0.03 * $frequency else 1)" \
        || fail "$what: expected a sine of $frequency Hz, got level $level at $pitch Hz"
    echo "$what: sine at $pitch Hz, level $level"
}

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME LV2_PATH
mkdir -p "$HOME"
export PATH="$HOME/.local/bin:$PATH"
before="$(cd "$HOME" && find . | sort)"

step "install.sh into a fresh home ($HOME)"
tar -C "$work" -xf "$archive"
"$work/ovlo-$version-linux-x86_64/install.sh" > "$work/install.log" || fail "install.sh: $(cat "$work/install.log")"

step "LV2: lv2ls, lv2_validate, lv2apply"
export LV2_PATH="$HOME/.lv2"
listed="$(lv2ls)"
for uri in https://ovlo.audio/plugins/ovlo-pro https://ovlo.audio/plugins/ovlo-free; do
    grep -qx "$uri" <<< "$listed" || fail "lv2ls does not list $uri: $listed"
done
for product in "oVlo Pro" "oVlo Free"; do
    (cd "$HOME/.lv2/$product.lv2" && lv2_validate ./*.ttl) > "$work/validate.log" 2>&1 \
        || fail "lv2_validate $product: $(tail -20 "$work/validate.log")"
    grep -q "Found 0 errors" "$work/validate.log" || fail "lv2_validate $product: $(tail -5 "$work/validate.log")"
done
for name in pro free; do
    lv2apply -i "$work/sine.wav" -o "$work/lv2apply-$name.wav" "https://ovlo.audio/plugins/ovlo-$name" \
        > "$work/lv2apply.log" 2>&1 || fail "lv2apply ovlo-$name: $(cat "$work/lv2apply.log")"
    assertSine "$work/lv2apply-$name.wav" 440 "lv2apply ovlo-$name"
done

step "the LV2 tests of the build tree against the installed bundles"
OVLO_LV2_INSTALLED="$HOME/.lv2" "$build/ovlo-host-tests" --gtest_filter='Lv2Plugin.*' > "$work/host-tests.log" 2>&1 \
    || fail "Lv2Plugin tests against $HOME/.lv2: $(grep -E "FAILED|Failure" -A5 "$work/host-tests.log" | head -40)"
grep -E "^\[  PASSED  \]" "$work/host-tests.log"

step "ovlo-render and ovlo-ui through PATH"
[[ "$(ovlo-render --version)" == "ovlo-render $version" ]] || fail "ovlo-render --version: $(ovlo-render --version)"
[[ "$(ovlo-ui --version)" == "ovlo-ui $version" ]] || fail "ovlo-ui --version: $(ovlo-ui --version)"
ovlo-render "$work/sine.wav" "$work/rendered.wav" --preset "Tilt EQ" --quiet || fail "ovlo-render could not render"
assertSine "$work/rendered.wav" 440 "ovlo-render"
start "$work/ui.log" ovlo-ui
waitFor 30 grep -q "^http://" "$work/ui.log" || fail "ovlo-ui printed no address: $(cat "$work/ui.log")"
page="$(curl -s "$(head -n 1 "$work/ui.log")")"
grep -q "app.js" <<< "$page" || fail "ovlo-ui started through PATH does not serve its page: $page"
echo "ovlo-ui serves the page"

step "the standalone app on JACK's dummy driver, on a virtual display"
export JACK_DEFAULT_SERVER="ovlo-install-test-$$"
start "$work/jackd.log" jackd --no-realtime -d dummy -r 48000 -p 256
waitFor 20 jack_lsp || fail "jackd did not start: $(cat "$work/jackd.log")"
# The audio settings a user chose in the app's settings window and the app kept: JACK, input
# not muted.
mkdir -p "$HOME/.config"
cat > "$HOME/.config/oVlo Pro.settings" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
start "$work/app.log" xvfb-run -a -s "-screen 0 1280x900x24" "$HOME/.local/bin/oVlo Pro"
waitFor 60 bash -c 'jack_lsp | grep -qx "oVlo Pro:out_2"' \
    || fail "the app did not appear on JACK: $(jack_lsp | tr '\n' ' ') $(tail -5 "$work/app.log")"
start "$work/sine-client.log" jack_simple_client
waitFor 20 bash -c 'jack_lsp | grep -qx "jack_simple_client:output2"' || fail "no sine client on JACK"
for channel in 1 2; do
    jack_disconnect "system:capture_$channel" "oVlo Pro:in_$channel" 2> /dev/null || true
    jack_connect "jack_simple_client:output$channel" "oVlo Pro:in_$channel"
done
timeout 30 jack_rec -f "$work/through-jack.wav" -d 2 -b 16 "oVlo Pro:out_1" "oVlo Pro:out_2" > /dev/null
assertSine "$work/through-jack.wav" 240 "the standalone app through JACK"

# The apps end before the uninstall, as a user closes them.
for pid in "${pids[@]}"; do kill -- "-$pid" 2> /dev/null || true; done

step "uninstall.sh removes everything it installed"
"$HOME/.local/share/ovlo/uninstall.sh" > "$work/uninstall.log" || fail "uninstall.sh: $(cat "$work/uninstall.log")"
after="$(cd "$HOME" && find . -not -path "./.config" -not -path "./.config/*" \
                             -not -path "./.cache" -not -path "./.cache/*" | sort)"
left="$(comm -13 <(echo "$before") <(echo "$after"))"
[[ -z "$left" ]] || fail "left behind after uninstall.sh: $left"
echo "PASS: the portable archive installs, works and uninstalls without a trace"
