#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz) and runs one fuzz target, or
# every target, for SECONDS each (default 60).
#
#     scripts/fuzz.sh [TARGET[,TARGET...]|all] [SECONDS]
#     JOBS=3 RUNS=10000000 scripts/fuzz.sh all 1800    # the long campaign
#
# A target's corpus grows in build/fuzz/corpus/<target>/ (outside the source
# tree), starting from the seeds the build makes and the inputs kept under
# tests/data/fuzz/<target>/. A crash, leak, hang (one input over a second;
# five for images) or out-of-memory is written to build/fuzz/artifacts/;
# keep it under tests/data/fuzz/<target>/ once the reader is mended. Out of
# memory means one allocation over 256 MiB (the image loaders' cap) or the
# process over 512 MiB: a valid image at the cap takes 256 MiB besides its
# loader's working buffer and the sanitizer's own memory.
#
# JOBS runs that many targets at once, each its own process (default 1);
# "all" starts with the targets run longest ago (never first), as recorded
# in build/fuzz/fuzz-runs.tsv, which gains a line per run: target, finish
# time, executions, seconds, coverage, features, executions per second, the
# slowest input's seconds, the peak memory in MiB and the result.
#
# A target's own libFuzzer flags, one a line ('#' starts a comment), are in
# fuzz/options/<target>.options when it has any: its runs and merges get
# them after the common ones.
#
# Environment: MERGE=1 minimises each corpus after a clean run (-merge=1),
# RUNS caps the executions of each run, FUZZ_TIMEOUT sets the
# hang limit in seconds, FUZZ_SKIP_BUILD=1 uses the programs already built,
# BUILD_JOBS sets build jobs (default JOBS, or 3). A run starved of the CPU
# on a busy machine can time out on an ordinary input: a timeout's input is
# replayed alone, and when it runs within the limit the run goes on for the
# time left (its executions added up, the starved input dropped); only a
# timeout that holds alone fails the run, and its input's times (three runs
# in one process) are printed with the load average. No display or GL is
# needed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

TARGET=${1:-all}
SECONDS_EACH=${2:-60}
BUILD_DIR=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-1}
BUILD_JOBS=${BUILD_JOBS:-$([ "$JOBS" -gt 1 ] && echo "$JOBS" || echo 3)}
HISTORY="$ROOT/$BUILD_DIR/fuzz-runs.tsv"

if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROOKMERE_FUZZ=ON -DROOKMERE_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi

# The configuration writes the names of the targets.
if [ "$TARGET" = all ]; then
  # Longest neglected first: a target never run sorts before every other,
  # then by the finish time of its last run; ties keep the list's order.
  mapfile -t TARGETS < <(awk -F'\t' -v history="$HISTORY" '
      BEGIN { while ((getline line < history) > 0) { split(line, f, "\t"); if (f[2] ~ /^[0-9]+$/) last[f[1]] = f[2] } }
      { print (($0 in last) ? last[$0] : 0) "\t" FNR "\t" $0 }' "$BUILD_DIR/fuzz-targets.txt" |
    sort -t$'\t' -k1,1n -k2,2n | cut -f3)
else
  IFS=, read -r -a TARGETS <<<"$TARGET"
  for t in "${TARGETS[@]}"; do
    if ! grep -qx "$t" "$BUILD_DIR/fuzz-targets.txt"; then
      echo "fuzz: no target named $t; targets: $(tr '\n' ' ' < "$BUILD_DIR/fuzz-targets.txt")" >&2
      exit 2
    fi
  done
fi

if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  if [ "$TARGET" = all ]; then
    cmake --build "$BUILD_DIR" -j "$BUILD_JOBS" --target fuzz-all
  else
    cmake --build "$BUILD_DIR" -j "$BUILD_JOBS" --target "${TARGETS[@]/#/fuzz-}" fuzz-seeds
  fi
fi

# A small quarantine keeps the sanitizer's own memory from counting as the
# reader's; leaks are checked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One run of one target; its lines go to standard output whole, so parallel
# runs do not interleave within a line. Returns non-zero on a finding.
run_target() {
  local t=$1
  local corpus="$ROOT/$BUILD_DIR/corpus/$t"
  local artifacts="$ROOT/$BUILD_DIR/artifacts"
  local log="$ROOT/$BUILD_DIR/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  local inputs=("$corpus" "$ROOT/$BUILD_DIR/fuzz-seeds/$t")
  if [ -d "$ROOT/tests/data/fuzz/$t" ]; then inputs+=("$ROOT/tests/data/fuzz/$t"); fi
  local runs=()
  local timeout=${FUZZ_TIMEOUT:-1}
  case "$t" in image_*) timeout=${FUZZ_TIMEOUT:-5} ;; esac
  if [ -n "${RUNS:-}" ]; then runs=(-runs="$RUNS"); fi
  local own=()
  if [ -f "$ROOT/fuzz/options/$t.options" ]; then
    mapfile -t own < <(sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$ROOT/fuzz/options/$t.options" | grep -v '^$')
  fi
  echo "fuzz: $t for ${SECONDS_EACH}s"
  local started rc=0 starved=0 segment=0 total_execs=0 crash=""
  started=$(date +%s)
  : >"$log"
  # A timeout whose input alone runs within the limit was the machine's load,
  # not the reader: the run goes on for the time left (the input is dropped).
  while :; do
    local left=$((SECONDS_EACH - ($(date +%s) - started)))
    [ "$left" -gt 0 ] || break
    segment=$((segment + 1))
    local seglog="$log.$segment"
    rc=0
    # The readers' own log lines go to standard output, a line or more per
    # refused input: gigabytes over a long run, and time spent writing them.
    # -close_fd_mask=1 drops them; libFuzzer's lines and the sanitizers'
    # reports stay on standard error.
    "$ROOT/$BUILD_DIR/fuzz/fuzz-$t" "${inputs[@]}" -max_total_time="$left" "${runs[@]}" \
      -timeout="$timeout" -rss_limit_mb=512 -malloc_limit_mb=256 -print_final_stats=1 -close_fd_mask=1 \
      -artifact_prefix="$artifacts/$t-" "${own[@]}" >"$seglog" 2>&1 || rc=$?
    cat "$seglog" >>"$log"
    local segexecs
    segexecs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$seglog" | grep -o '[0-9]*$' || true)
    if [ -z "$segexecs" ]; then
      # Cut short: the last status line counts what ran.
      segexecs=$(grep -oE '^#[0-9]+' "$seglog" | tail -1 | tr -d '#')
    fi
    total_execs=$((total_execs + ${segexecs:-0}))
    local segcrash
    segcrash=$(grep -o 'Test unit written to .*' "$seglog" | sed 's/Test unit written to //' || true)
    crash=$segcrash
    rm -f "$seglog"
    case "$segcrash" in
      *timeout-*)
        # The replay runs on the same busy machine: the quickest of three.
        local alone_ms="" try ms
        for try in 1 2 3; do
          ms=$("$ROOT/$BUILD_DIR/fuzz/fuzz-$t" "$segcrash" 2>&1 | grep -oE 'in [0-9]+ ms' | grep -oE '[0-9]+' || true)
          if [ -n "$ms" ] && { [ -z "$alone_ms" ] || [ "$ms" -lt "$alone_ms" ]; }; then alone_ms=$ms; fi
        done
        if [ -n "$alone_ms" ] && [ "$alone_ms" -lt $((timeout * 1000)) ]; then
          starved=$((starved + 1))
          rm -f "$segcrash"
          crash=""
          rc=0
          if [ -n "${RUNS:-}" ]; then
            [ "$total_execs" -lt "$RUNS" ] || break
            runs=(-runs="$((RUNS - total_execs))")
          fi
          continue
        fi ;;
    esac
    break
  done
  local finished execs coverage features rate slowest rss result=clean
  finished=$(date +%s)
  execs=$total_execs
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  features=$(echo "$coverage" | grep -oE 'ft: [0-9]+' | grep -oE '[0-9]+' || true)
  rate=$((execs / ((finished - started) > 0 ? (finished - started) : 1)))
  slowest=$(grep -o 'stat::slowest_unit_time_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | sort -n | tail -1 || true)
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' | sort -n | tail -1 || true)
  if [ $rc -ne 0 ] || [ -n "$crash" ]; then result=failed; fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$t" "$finished" "${execs:-0}" "$((finished - started))" \
    "$(echo "$coverage" | grep -oE 'cov: [0-9]+' | grep -oE '[0-9]+' || echo 0)" "${features:-0}" \
    "${rate:-0}" "${slowest:-0}" "${rss:-0}" "$result" >>"$HISTORY"
  local report="fuzz: $t: ${execs:-?} executions in $((finished - started))s (${rate:-?}/s), ${coverage:-no coverage line}"
  if [ "$starved" -gt 0 ]; then report+=" (resumed after $starved timeouts of a starved machine)"; fi
  if [ "$result" = failed ]; then
    report+=$'\n'"fuzz: $t FAILED (exit $rc); input: ${crash:-none written}; log: $log"
    report+=$'\n'"$(grep -m3 -E '^==[0-9]+==ERROR|SUMMARY|runtime error' "$log" || true)"
    case "$crash" in
      *timeout-*)
        # Three times in one process: the first run carries the target's
        # one-time setup, and a hang is slow every time while a run starved
        # by the load is not.
        local alone
        alone=$("$ROOT/$BUILD_DIR/fuzz/fuzz-$t" -timeout=$((timeout * 10)) "$crash" "$crash" "$crash" 2>&1 |
          grep -oE 'in [0-9]+ ms' | sed 's/^in //' | paste -sd, - | sed 's/,/, /g' || true)
        report+=$'\n'"fuzz: $t: the timeout's input alone ran in ${alone:-no end within $((timeout * 10))s}"
        report+=" (load average $(cut -d' ' -f1-3 /proc/loadavg))" ;;
    esac
  fi
  if [ "${MERGE:-0}" = 1 ] && [ "$result" = clean ]; then
    # The corpus minimised: only inputs that add coverage stay.
    rm -rf "$corpus.merged"
    mkdir -p "$corpus.merged"
    if "$ROOT/$BUILD_DIR/fuzz/fuzz-$t" -merge=1 "${own[@]}" "$corpus.merged" "$corpus" >"$log.merge" 2>&1; then
      local before after
      before=$(find "$corpus" -type f | wc -l)
      after=$(find "$corpus.merged" -type f | wc -l)
      rm -rf "$corpus"
      mv "$corpus.merged" "$corpus"
      report+=$'\n'"fuzz: $t: corpus merged from $before to $after inputs"
    else
      rm -rf "$corpus.merged"
      report+=$'\n'"fuzz: $t: merging the corpus failed; log: $log.merge"
    fi
  fi
  echo "$report"
  [ "$result" = clean ]
}

if [ ! -f "$HISTORY" ]; then
  printf 'target\tfinished\texecutions\tseconds\tcoverage\tfeatures\texec_per_sec\tslowest_sec\tpeak_rss_mb\tresult\n' >"$HISTORY"
fi

status=0
if [ "$JOBS" -le 1 ]; then
  for t in "${TARGETS[@]}"; do
    run_target "$t" || status=1
  done
else
  # Each target its own process, JOBS of them at a time.
  running=0
  for t in "${TARGETS[@]}"; do
    if [ "$running" -ge "$JOBS" ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
fi
exit $status
