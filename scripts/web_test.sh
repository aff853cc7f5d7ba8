#!/usr/bin/env bash
# Builds the browser build with its tests, runs those under node, then the browser test against
# kolvant-server's static folder.
#   scripts/web_test.sh [KOLVANT_SERVER]   (default: build-test/kolvant-server)
set -euo pipefail
cd "$(dirname "$0")/.."
server="${1:-build-test/kolvant-server}"
[ -x "$server" ] || { echo "No kolvant-server at $server: build the native tree first" >&2; exit 1; }
scripts/web_build.sh --tests -j"${KOLVANT_JOBS:-4}"
# The browser test drives Chromium itself; node's fetch setting for emcc does not apply.
env -u NODE_OPTIONS node web/tests/browser_test.mjs "$server" "${KOLVANT_WEB_BUILD:-build-web}"
