#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/check_format.sh
# Line tables are all the sanitizers' stack traces need, and build in far less time than full
# debug information (a developer's own Debug build keeps it).
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVANT_SANITIZE=ON \
  -DKOLVANT_TESTS=ON -DKOLVANT_BENCH=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  >/dev/null
cmake --build build-test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-test
ctest --output-on-failure -j"$(nproc)"
cd ..
# A short run of every fuzzer when clang is there to build them.
if command -v clang++ >/dev/null; then
  fuzz/run_all.sh 5
fi
# The browser build and its tests (a cold start builds its libraries first); KOLVANT_WEB=0
# skips them.
if [ "${KOLVANT_WEB:-1}" != 0 ]; then
  scripts/web_test.sh build-test/kolvant-server
fi
