#!/usr/bin/env bash
# Browser tests of the web bridge and the plug-in's page: Debian's headless Chromium (package
# "chromium") drives ovlo-bridge-testhost and ovlo-ui through playwright-core. No browser is ever
# downloaded.
#
#   tests/browser/run.sh <build dir> [test file...]   (the build must contain ovlo-bridge-testhost,
#                                       ovlo-ui, ovlo-demo-loop, ovlo-render and the built page in page/;
#                                       building ovlo-bridge-testhost installs playwright-core)
# Screenshots of the page go to <build dir>/test-artefacts.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../support/processes.sh"
build="$(cd "${1:?usage: run.sh <build dir>}" && pwd)"

for tool in ovlo-bridge-testhost ovlo-ui ovlo-demo-loop ovlo-render; do
    if [[ ! -x "$build/$tool" ]]; then
        echo "run.sh: $build/$tool is missing; build the target $tool" >&2
        exit 1
    fi
done

if [[ ! -f "$build/page/juce-bridge.js" ]]; then
    echo "run.sh: $build/page is missing; build the target ovlo-gui-archive" >&2
    exit 1
fi

if [[ ! -x /usr/bin/chromium ]]; then
    echo "run.sh: /usr/bin/chromium is missing; install the Debian package chromium" >&2
    exit 1
fi

# playwright-core is installed by the build (the target ovlo-browser-test-tools runs `npm ci`).
if [[ ! -f "$here/node_modules/playwright-core/package.json" ]]; then
    echo "run.sh: tests/browser/node_modules is missing; build the target ovlo-browser-test-tools" \
        "(after removing $build/browser-test-tools.stamp if it exists)" >&2
    exit 1
fi

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
cd "$here"
shift
tests=("$@")
((${#tests[@]})) || tests=(bridge.test.mjs editor.test.mjs page.test.mjs editing.test.mjs modulation.test.mjs view.test.mjs)

# The test runner leads a session of its own (setsid execs it in place: a background job of a
# script leads no process group), so that every process it starts (hosts, ovlo-ui, Chromium) can
# be found when it ends: any left is a failure, and is killed, whatever the tests' outcome.
runner=""
session=""
stop_session() {
    local status=$?
    if [[ -n "$runner" ]]; then
        kill "$runner" 2> /dev/null || true
        wait "$runner" 2> /dev/null || true
    fi
    session_processes "$session" | while read -r pid _; do kill -9 "$pid" 2> /dev/null || true; done
    exit "$status"
}
trap stop_session EXIT

OVLO_BRIDGE_TESTHOST="$build/ovlo-bridge-testhost" OVLO_UI="$build/ovlo-ui" \
OVLO_DEMO_LOOP="$build/ovlo-demo-loop" OVLO_RENDER="$build/ovlo-render" OVLO_PAGE_DIR="$build/page" \
OVLO_ARTEFACTS="$build/test-artefacts" \
OVLO_MANUAL_DIR="$(cd "$here/../../docs" && pwd)/manual" \
    setsid node --experimental-websocket --test --test-concurrency=1 "${tests[@]}" &
runner=$!
session=$runner
status=0
wait "$runner" || status=$?
runner=""

for _ in $(seq 1 20); do
    left=$(session_processes "$session" | still_running)
    [[ -z "$left" ]] && break
    sleep 0.1
done
if [[ -n "$left" ]]; then
    echo "FAIL: processes left behind by the tests: $(tr '\n' ' ' <<< "$left")" >&2
    exit 1
fi
exit "$status"
