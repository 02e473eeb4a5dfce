#!/usr/bin/env bash
# Browser tests of the web bridge: Debian's headless Chromium (package "chromium") drives
# ovlo-bridge-testhost through playwright-core. No browser is ever downloaded.
#
#   tests/browser/run.sh <build dir>      (the build must contain ovlo-bridge-testhost)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: run.sh <build dir>}" && pwd)"

if [[ ! -x "$build/ovlo-bridge-testhost" ]]; then
    echo "run.sh: $build/ovlo-bridge-testhost is missing; build the target ovlo-bridge-testhost" >&2
    exit 1
fi

if [[ ! -x /usr/bin/chromium ]]; then
    echo "run.sh: /usr/bin/chromium is missing; install the Debian package chromium" >&2
    exit 1
fi

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
cd "$here"
npm ci --ignore-scripts --no-audit --no-fund
OVLO_BRIDGE_TESTHOST="$build/ovlo-bridge-testhost" node --test --test-concurrency=1 bridge.test.mjs
