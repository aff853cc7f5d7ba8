#!/usr/bin/env bash
# Lets the monkey play for longer than the suite does: many seeds, each for a number of frames,
# several at once, until a time limit. Builds the sanitizer build's monkey first. Prints each
# seed's line and, for a broken invariant, its report (seed, frame, screenshot, how to replay);
# exits 1 when any invariant broke.
#   scripts/monkey.sh [--first S] [--seeds N] [--frames F] [--minutes M] [--jobs J] [--shots DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

first=1 seeds=40 frames=30000 minutes=30 jobs=2 shots="${TMPDIR:-/tmp}/kolvant-monkey"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --first) first="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --shots) shots="$2"; shift 2 ;;
    *) echo "usage: $0 [--first S] [--seeds N] [--frames F] [--minutes M] [--jobs J] [--shots DIR]" >&2; exit 2 ;;
  esac
done

if [[ ! -f build-test/build.ninja ]]; then
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVANT_SANITIZE=ON \
    -DKOLVANT_TESTS=ON -DKOLVANT_BENCH=ON >/dev/null
fi
cmake --build build-test --target kolvant_monkey
mkdir -p "$shots"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# A copy, so that a rebuild while the monkey plays does not pull the program from under it.
monkey="$out/kolvant_monkey"
cp build-test/tests/monkey/kolvant_monkey "$monkey"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export MONKEY="$monkey" MONKEY_FRAMES="$frames" MONKEY_SHOTS="$shots" MONKEY_OUT="$out"
export MONKEY_DEADLINE=$(( $(date +%s) + minutes * 60 ))
# A seed starts only before the deadline; one that started plays its frames out.
run_seed() {
  [[ $(date +%s) -lt $MONKEY_DEADLINE ]] || exit 0
  "$MONKEY" --seed "$1" --frames "$MONKEY_FRAMES" --shots "$MONKEY_SHOTS" >"$MONKEY_OUT/$1.txt" 2>&1 \
    || echo "$1" >>"$MONKEY_OUT/broken"
  head -n 1 "$MONKEY_OUT/$1.txt"
}
export -f run_seed
seq "$first" $(( first + seeds - 1 )) | xargs -P "$jobs" -I{} bash -c 'run_seed {}' || true

played=$(cat "$out"/*.txt 2>/dev/null | grep '^monkey seed' | grep -o '[0-9.]* s of play' |
  awk '{s += $1} END {printf "%.0f", s}')
ran=$(ls "$out"/*.txt 2>/dev/null | wc -l)
echo "monkey: $ran seeds, ${played:-0} s of play"
if [[ -s "$out/broken" ]]; then
  for seed in $(sort -n "$out/broken"); do cat "$out/$seed.txt"; done
  exit 1
fi
echo "every invariant held"
