#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz) and runs one fuzz target, or
# every target in turn, for SECONDS each (default 60).
#
#     scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# A target's corpus grows in build/fuzz/corpus/<target>/ (outside the source
# tree), starting from the seeds the build makes and the inputs kept under
# tests/data/fuzz/<target>/. A crash, leak, hang (one input over a second)
# or out-of-memory is written to build/fuzz/artifacts/; keep it under
# tests/data/fuzz/<target>/ once the reader is mended. Out of memory means
# one allocation over 256 MiB (the image loaders' cap) or the process over
# 512 MiB: a valid image at the cap takes 256 MiB besides its loader's
# working buffer and the sanitizer's own memory. Environment: RUNS caps the executions of each run,
# FUZZ_SKIP_BUILD=1 uses the programs already built, JOBS sets build jobs.
# No display or GL is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

TARGET=${1:-all}
SECONDS_EACH=${2:-60}
BUILD_DIR=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-3}

if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROOKMERE_FUZZ=ON -DROOKMERE_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi

# The configuration writes the names of the targets.
if [ "$TARGET" = all ]; then
  mapfile -t TARGETS < "$BUILD_DIR/fuzz-targets.txt"
else
  if ! grep -qx "$TARGET" "$BUILD_DIR/fuzz-targets.txt"; then
    echo "fuzz: no target named $TARGET; targets: $(tr '\n' ' ' < "$BUILD_DIR/fuzz-targets.txt")" >&2
    exit 2
  fi
  TARGETS=("$TARGET")
fi

if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  if [ "$TARGET" = all ]; then
    cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz-all
  else
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "fuzz-$TARGET" fuzz-seeds
  fi
fi

# A small quarantine keeps the sanitizer's own memory from counting as the
# reader's; leaks are checked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for t in "${TARGETS[@]}"; do
  corpus="$ROOT/$BUILD_DIR/corpus/$t"
  artifacts="$ROOT/$BUILD_DIR/artifacts"
  log="$ROOT/$BUILD_DIR/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  inputs=("$corpus" "$ROOT/$BUILD_DIR/fuzz-seeds/$t")
  if [ -d "$ROOT/tests/data/fuzz/$t" ]; then inputs+=("$ROOT/tests/data/fuzz/$t"); fi
  runs=()
  timeout=${FUZZ_TIMEOUT:-1}
  case "$t" in image_*) timeout=${FUZZ_TIMEOUT:-5} ;; esac
  if [ -n "${RUNS:-}" ]; then runs=(-runs="$RUNS"); fi
  echo "fuzz: $t for ${SECONDS_EACH}s"
  set +e
  "$ROOT/$BUILD_DIR/fuzz/fuzz-$t" "${inputs[@]}" -max_total_time="$SECONDS_EACH" "${runs[@]}" \
    -timeout="$timeout" -rss_limit_mb=512 -malloc_limit_mb=256 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  echo "fuzz: $t: ${execs:-?} executions, ${coverage:-no coverage line}"
  crash=$(grep -o 'Test unit written to .*' "$log" | sed 's/Test unit written to //' || true)
  if [ $rc -ne 0 ] || [ -n "$crash" ]; then
    echo "fuzz: $t FAILED (exit $rc); input: ${crash:-none written}; log: $log"
    grep -m3 -E '^==[0-9]+==ERROR|SUMMARY|runtime error' "$log" || true
    status=1
  fi
done
exit $status
