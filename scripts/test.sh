#!/usr/bin/env bash
# Builds the test configuration (Debug, -O1, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROOKMERE_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

# The default configuration, built whole: what `cmake -S . -B b
# -DCMAKE_BUILD_TYPE=Release && cmake --build b` makes (Release, unity
# batches, the tests, the benchmarks, the program and every tool), which
# scripts/run.sh builds a part of. The optimiser's warnings (errors with the
# project's compiler) show only at -O2, and no other build makes the
# benchmarks or the tests in that form. It links with the system's linker
# (GNU ld): the faster one the test build picks forgives a library order
# GNU ld refuses. Everything else is the default's but the header check,
# which the test build compiles the same way. ROOKMERE_RELEASE_CHECK=0
# skips it.
if [ "${ROOKMERE_RELEASE_CHECK:-1}" != 0 ]; then
  RELEASE_DIR=${RELEASE_DIR:-build/release-check}
  cmake -S . -B "$RELEASE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROOKMERE_LINKER=system \
    -DROOKMERE_HEADER_CHECK=OFF
  cmake --build "$RELEASE_DIR" -j "$JOBS"
fi

# The game and its generators without the tests: configured with
# ROOKMERE_TESTS=OFF, no command that builds them names tests/ (a source or
# an include folder); the builds above compile and link the same sources.
# Seconds, not a build.
NOTESTS_DIR=${NOTESTS_DIR:-build/notests-check}
cmake -S . -B "$NOTESTS_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROOKMERE_TESTS=OFF -DROOKMERE_UNITY=OFF >/dev/null
notests_commands=$(ninja -C "$NOTESTS_DIR" -t commands rookmere make-resources testframe)
if grep -F "$(pwd)/tests" <<<"$notests_commands"; then
  echo "test.sh: the build without the tests compiles test code" >&2
  exit 1
fi

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Mesa's software rasteriser; never a GPU in tests.
export LIBGL_ALWAYS_SOFTWARE=1

cd "$BUILD_DIR"
if [ -n "${DISPLAY:-}" ]; then
  exec ctest --output-on-failure -j "$JOBS" "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j "$JOBS" "$@"
