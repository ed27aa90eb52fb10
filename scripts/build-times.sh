#!/usr/bin/env bash
# Measures what CI pays for the test build: a fresh configuration built
# without the compiler cache, pinned to two cores, then the slowest
# translation units and links from Ninja's log.
#   scripts/build-times.sh [TOP]      (TOP: how many slow steps to list, 15)
# BUILD_TIMES_DIR picks the scratch build folder (build/times), CORES the
# cores it may use (0,1), and extra CMake options can follow in CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."

TOP=${1:-15}
DIR=${BUILD_TIMES_DIR:-build/times}
CORES=${CORES:-0,1}
JOBS=$(awk -F, '{print NF}' <<<"$CORES")

bash scripts/install-deps.sh
rm -rf "$DIR"
export CCACHE_DISABLE=1

start=$(date +%s.%N)
taskset -c "$CORES" cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROOKMERE_SANITIZE=ON \
  ${CMAKE_ARGS:-} >/dev/null
configured=$(date +%s.%N)
/usr/bin/time -f "%U %S" -o "$DIR/cpu-time" taskset -c "$CORES" cmake --build "$DIR" -j "$JOBS" >/dev/null
finished=$(date +%s.%N)

read -r user sys <"$DIR/cpu-time"
awk -v c="$configured" -v s="$start" -v f="$finished" -v u="$user" -v y="$sys" -v j="$JOBS" 'BEGIN {
  printf "configure %.1f s, build %.1f s wall on %d cores, %.1f s of CPU\n", c - s, f - c, j, u + y }'

# Ninja's log: start and end in milliseconds, then the output file.
echo "slowest steps (seconds):"
awk -F'\t' '!/^#/ { printf "%8.2f  %s\n", ($2 - $1) / 1000, $4 }' "$DIR/.ninja_log" | sort -rn | head -n "$TOP"
