#!/usr/bin/env bash
# Builds every fuzzer with clang (libFuzzer, ASan, UBSan) and runs each for the given number
# of seconds on a copy of its seed corpus; prints executions per fuzzer. Fails on a crash.
#   fuzz/run_all.sh [seconds per fuzzer, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed" >&2; exit 1; }
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -Isrc -DSPDLOG_COMPILED_LIB -DSPDLOG_FMT_EXTERNAL -DSPDLOG_SHARED_LIB -DFMT_SHARED
       "-DKOLVANT_SOURCE_DIR=\"$PWD\"" "-DKOLVANT_VERSION=\"fuzz\"")
core=(src/engine/core/log.cpp)
declare -A sources=(
  [json]="src/backend/json_limits.cpp"
  [settings]="src/services/service_settings.cpp src/backend/json_limits.cpp src/engine/core/install_paths.cpp ${core[*]}"
  [prefs_file]="src/engine/prefs/sqlite_prefs_backend.cpp src/engine/prefs/memory_prefs_backend.cpp src/engine/core/file_write.cpp ${core[*]}"
  [rich_text]="src/engine/render/text.cpp src/engine/render/texture.cpp src/engine/core/math.cpp ${core[*]}"
  [names]="src/backend/accounts.cpp src/backend/boards.cpp src/backend/sqlite_store.cpp src/backend/store.cpp src/backend/schema.cpp src/backend/json_limits.cpp src/backend/identity_tokens.cpp src/backend/run_records.cpp"
  [command_line]="src/app/command_line.cpp src/app/option_checks.cpp src/engine/core/file_write.cpp src/services/server_address.cpp"
)
declare -A libs=([json]="" [settings]="-lspdlog -lfmt" [prefs_file]="-lspdlog -lfmt -lsqlite3"
  [rich_text]="-lSDL2 -lSDL2_ttf -lspdlog -lfmt" [names]="-lsqlite3 -lsodium" [command_line]="-lfmt")
# The layout alone is fuzzed: the text component's type information lives with the rest of the
# engine, so the check of virtual calls (none here) is left out.
declare -A extra=([rich_text]="-fno-sanitize=vptr $(pkg-config --cflags sdl2 2>/dev/null || echo -I/usr/include/SDL2)")
names=(json settings prefs_file rich_text names command_line)
# The fuzzers build and run side by side, one a core: each still runs for the full time.
slots=$(nproc)
throttle() { while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done; }

built=()
for name in "${names[@]}"; do
  # Rebuilt only when a source or header of ours is newer than the fuzzer.
  if [[ ! -x "$out/fuzz_$name" ]] ||
     [[ -n "$(find "fuzz/fuzz_$name.cpp" src/backend src/services src/engine/core src/engine/prefs src/engine/render src/app -newer "$out/fuzz_$name" -print -quit)" ]]; then
    throttle
    built+=("$name")
    rm -f "$out/build_$name.status"
    # Moved into place only when whole, so a failed build is never taken for a current one.
    # shellcheck disable=SC2086
    ( if clang++ "${flags[@]}" ${extra[$name]:-} "fuzz/fuzz_$name.cpp" ${sources[$name]} \
          ${libs[$name]} -o "$out/fuzz_$name.new" >"$out/build_$name.log" 2>&1; then
        mv "$out/fuzz_$name.new" "$out/fuzz_$name" && echo 0 >"$out/build_$name.status"
      else
        echo 1 >"$out/build_$name.status"
      fi ) &
  fi
done
wait
for name in "${built[@]}"; do
  if [ "$(cat "$out/build_$name.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz_$name: build FAILED" >&2
    cat "$out/build_$name.log" >&2
    exit 1
  fi
done

for name in "${names[@]}"; do
  work="$out/corpus_$name"
  rm -rf "$work" && mkdir -p "$work" && cp -r "fuzz/corpus/$name/." "$work/"
  rm -f "$out/fuzz_$name.status"
  throttle
  ( if "$out/fuzz_$name" -max_total_time="$seconds" -max_len=200000 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" >"$out/fuzz_$name.log" 2>&1; then
      echo 0 >"$out/fuzz_$name.status"
    else
      echo 1 >"$out/fuzz_$name.status"
    fi ) &
done
wait

status=0
for name in "${names[@]}"; do
  log="$out/fuzz_$name.log"
  if [ "$(cat "$out/fuzz_$name.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz_$name: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') executions, no crash"
  else
    echo "fuzz_$name: FAILED (see $log)"
    tail -30 "$log"
    status=1
  fi
done
exit $status
