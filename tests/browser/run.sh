#!/usr/bin/env bash
# Browser tests of the web bridge and the plug-in's page: Debian's headless Chromium (package
# "chromium") drives ovlo-bridge-testhost and ovlo-ui through playwright-core. No browser is ever
# downloaded.
#
#   tests/browser/run.sh <build dir> [test file...]   (the build must contain ovlo-bridge-testhost,
#                                       ovlo-ui, ovlo-demo-loop, ovlo-render and the built page in page/)
# Screenshots of the page go to <build dir>/test-artefacts.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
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

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
cd "$here"
npm ci --ignore-scripts --no-audit --no-fund
shift
tests=("$@")
((${#tests[@]})) || tests=(bridge.test.mjs editor.test.mjs page.test.mjs)
OVLO_BRIDGE_TESTHOST="$build/ovlo-bridge-testhost" OVLO_UI="$build/ovlo-ui" \
OVLO_DEMO_LOOP="$build/ovlo-demo-loop" OVLO_RENDER="$build/ovlo-render" OVLO_PAGE_DIR="$build/page" \
OVLO_GUI_ARCHIVE="$build/ovlo-gui-$(tr -d "[:space:]" < "$here/../../VERSION").zip" OVLO_ARTEFACTS="$build/test-artefacts" \
    node --test --test-concurrency=1 "${tests[@]}"
