#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (kolvant.js, .wasm, .data and the page), or
# into $KOLVANT_WEB_BUILD.
#   scripts/web_build.sh [--tests] [-jN]
# --tests also builds the tests that run under node, and runs them with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
jobs=4
for a in "$@"; do
  case "$a" in
    --tests) tests=ON ;;
    -j*) jobs="${a#-j}" ;;
    *) echo "usage: $0 [--tests] [-jN]" >&2; exit 2 ;;
  esac
done

prefix=$(scripts/web_deps.sh -j"$jobs" | tail -1)
build="${KOLVANT_WEB_BUILD:-build-web}"
# emcc's node needs Debian's module path; fetch must stay off for its own scripts.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANT_WEB_PREFIX="$prefix" \
  -DKOLVANT_TESTS="$tests" -DKOLVANT_BENCH=OFF -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
if [ "$tests" = ON ]; then
  (cd "$build" && ctest --output-on-failure -j"$jobs")
fi
echo "The page is in $(cd "$build" && pwd): serve that folder (index.html, kolvant.js, .wasm, .data)"
