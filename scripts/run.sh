#!/usr/bin/env bash
# Builds the game (Release) and its resource generators, writes the resource
# folder build/res when the generators or their inputs changed, and starts
# the game. Arguments are the program's (--verbose, --play SCRIPT ...).
# Without a display it runs under a virtual X server, and without arguments
# plays tools/playthrough/screenshot.play, leaving build/screenshot.png.
#
#     JOBS=2 scripts/run.sh [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
# The default configuration (the one CI builds whole), less the header
# check, the benchmarks and the tests. Configured once; later starts only
# ask ninja what changed.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROOKMERE_HEADER_CHECK=OFF \
    -DROOKMERE_BENCH=OFF -DROOKMERE_TESTS=OFF >/dev/null
fi
# Only the program and what writes its resources (the menu movie's writer
# and the city generator, over the content library).
cmake --build "$BUILD_DIR" -j "$JOBS" --target rookmere make-resources

# The program finds its resources in the folder of its own executable.
RES_DIR="$ROOT/build/res"
mkdir -p "$RES_DIR"
cp -p "$BUILD_DIR/rookmere" "$RES_DIR/rookmere"

# The folder is written again only when what writes it changed: the
# generators, the script that runs them, the city's description and tables,
# the menus' tables, the table of texts and the fonts. The stamp holds their
# hashes.
stamp_of() {
  sha256sum "$BUILD_DIR/make_menu_movie" "$BUILD_DIR/citygen" "$BUILD_DIR/make-resources" \
    tools/citygen/testcity.txt tools/citygen/tables/*.txt tools/menumovie/tables/*.txt tools/texts/texts.tsv \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf \
    2>/dev/null
}
STAMP="$RES_DIR/.resources-stamp"
wanted=$(stamp_of)
if [ ! -f "$STAMP" ] || [ "$(cat "$STAMP")" != "$wanted" ]; then
  echo "run: writing the game's resources into $RES_DIR"
  rm -f "$STAMP"
  "$BUILD_DIR/make-resources" "$RES_DIR" >/dev/null
  printf '%s\n' "$wanted" >"$STAMP"
fi

export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
if [ -n "${DISPLAY:-}" ]; then
  cd "$RES_DIR" && exec ./rookmere "$@"
fi

# No display: the program runs under a virtual X server, with the
# arguments given or else the screenshot script, which plays from the splash
# into the city and ends on the player in the first street, the HUD over it.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
SHOTS="$ROOT/build"
RUN_DIR="$RES_DIR"
if [ $# -eq 0 ]; then
  # The script starts a new game, which a save asks to confirm: it plays in
  # a folder of its own (the program beside links to the resources), so
  # the player's save and settings in build/res are neither read nor
  # touched.
  RUN_DIR="$ROOT/build/screenshot-res"
  rm -rf "$RUN_DIR" "$SHOTS/screenshot.png"
  mkdir -p "$RUN_DIR"
  cp -p "$RES_DIR/rookmere" "$RUN_DIR/rookmere"
  find "$RES_DIR" -maxdepth 1 -type f ! -name rookmere ! -name '*.sav' ! -name '.*' \
    -exec ln -s {} "$RUN_DIR/" \;
  find "$RES_DIR" -maxdepth 1 -type l -exec cp -P {} "$RUN_DIR/" \;
  set -- --play "$ROOT/tools/playthrough/screenshot.play" --shots "$SHOTS"
fi
status=0
cd "$RUN_DIR"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./rookmere "$@" || status=$?
if [ -f "$SHOTS/screenshot.png" ]; then
  echo "screenshot: $SHOTS/screenshot.png"
fi
exit $status
