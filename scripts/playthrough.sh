#!/usr/bin/env bash
# Plays the demo mission through by touch, as a player would, under a
# virtual X server: tools/playthrough/demo.play (or the script given) runs
# in `rookmere --play` on its fixed clock. The screenshots it takes and the
# save the game wrote are left in build/playthrough/; the exit status is the
# play-through's (0 when every line held, else the failing line is printed).
#
#     scripts/playthrough.sh [SCRIPT]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SCRIPT=$(realpath "${1:-tools/playthrough/demo.play}")

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROOKMERE_UNITY=OFF -DROOKMERE_HEADER_CHECK=OFF
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target rookmere make-resources

OUT="$ROOT/build/playthrough"
RES_DIR="$OUT/res"
rm -rf "$OUT"
mkdir -p "$RES_DIR"
# The program finds its resources in the folder of its own executable; the
# game starts new, without a save or settings from an earlier run.
cp "$BUILD_DIR/rookmere" "$RES_DIR/rookmere"
"$BUILD_DIR/make-resources" "$RES_DIR" >/dev/null

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
status=0
if [ -n "${DISPLAY:-}" ]; then
  "$RES_DIR/rookmere" --play "$SCRIPT" --shots "$OUT" || status=$?
else
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$RES_DIR/rookmere" --play "$SCRIPT" --shots "$OUT" || status=$?
fi
if [ -f "$RES_DIR/RookmereDEMO.sav" ]; then
  cp "$RES_DIR/RookmereDEMO.sav" "$OUT/"
fi
echo "play-through: screenshots and the save in $OUT"
ls "$OUT"
exit $status
