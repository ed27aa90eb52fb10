#!/usr/bin/env bash
# Builds the program (Release), lays out its resource folder and starts it.
# Without a display it runs under a virtual X server and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
# The program is built the normal way, one translation unit a source (the
# test build batches them), so a source that only compiles beside another
# fails here.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROOKMERE_UNITY=OFF -DROOKMERE_HEADER_CHECK=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)" --target rookmere

# The program finds its resources in the folder of its own executable.
RES_DIR="$ROOT/build/res"
mkdir -p "$RES_DIR"
cp "$BUILD_DIR/rookmere" "$RES_DIR/rookmere"
if [ -x "$BUILD_DIR/make-resources" ]; then
  "$BUILD_DIR/make-resources" "$RES_DIR"
fi

export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
if [ -n "${DISPLAY:-}" ]; then
  cd "$RES_DIR" && exec ./rookmere "$@"
fi

export ROOKMERE_SCREENSHOT="$ROOT/build/screenshot.png"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "$RES_DIR"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./rookmere "$@"
status=$?
if [ -f "$ROOKMERE_SCREENSHOT" ]; then
  echo "screenshot: $ROOKMERE_SCREENSHOT"
fi
exit $status
