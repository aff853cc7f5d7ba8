#!/usr/bin/env bash
# Fails, naming the files, when any C++ source differs from the project's .clang-format.
# Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
count=$(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | wc -l)
bad=$(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -P"$(nproc)" -n 16 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted: $(echo "$bad" | tr '\n' ' ')" >&2
  echo "Fix with: clang-format -i FILE..." >&2
  exit 1
fi
echo "Format: $count files match .clang-format"
