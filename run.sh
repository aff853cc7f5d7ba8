#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANT_TESTS=OFF -DKOLVANT_BENCH=ON >/dev/null
cmake --build build --target kolvant kolvant_bench
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in
    *" --headless "*|*" --screenshot "*) ;;
    *) set -- --headless "$@" ;;
  esac
fi
exec ./build/kolvant "$@"
