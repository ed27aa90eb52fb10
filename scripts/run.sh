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
cmake --build "$BUILD_DIR" -j "$(nproc)" --target rookmere citygen make_menu_movie

# The program finds its resources in the folder of its own executable.
RES_DIR="$ROOT/build/res"
mkdir -p "$RES_DIR"
cp "$BUILD_DIR/rookmere" "$RES_DIR/rookmere"
# The game's own data: the project's menu movie and what the menus read
# beside it (tables, text packs, glyph lists and the three fonts, DejaVu
# Sans), then the test city, whose text packs hold the menus' texts and the
# game's.
if [ -x "$BUILD_DIR/make-resources" ]; then
  "$BUILD_DIR/make-resources" "$RES_DIR"
else
  "$BUILD_DIR/make_menu_movie" "$RES_DIR"
fi
# The SWF player's texts use the game's "font01.ttf"; without the game's own
# file, DejaVu Sans stands in for it.
DEJAVU=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
if [ ! -e "$RES_DIR/font01.ttf" ] && [ -e "$DEJAVU" ]; then
  ln -s "$DEJAVU" "$RES_DIR/font01.ttf"
fi
# The test city, generated afresh: its ground, its parts' scenes and
# textures, the models they place by reference, the sky's textures and the
# impact effect. The test frame shows
# it (ROOKMERE_CITY); ROOKMERE_CITY= (empty) shows the engine's test scene.
CITY_DIR="$RES_DIR/city"
rm -rf "$CITY_DIR"
mkdir -p "$CITY_DIR"
# The city frame works in the city's folder: the menus it shows over the
# city are written there too, before the city, whose text packs hold the
# menus' texts and the game's.
"$BUILD_DIR/make_menu_movie" "$CITY_DIR"
"$BUILD_DIR/citygen" tools/citygen/testcity.txt "$CITY_DIR"
export ROOKMERE_CITY=${ROOKMERE_CITY-$CITY_DIR}

export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
# With a display the game itself starts (the splash; a click goes on to the
# main menu, whose New game loads the test city); arguments given to this
# script are the program's (--test-frame for the engine's test frame).
if [ -n "${DISPLAY:-}" ]; then
  cd "$RES_DIR" && exec ./rookmere "$@"
fi
# Without one, the screenshot is the test frame's unless arguments say
# otherwise.
if [ $# -eq 0 ]; then
  set -- --test-frame
fi

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cd "$RES_DIR"
# The game's own start first: the stand-in movie ends at once, the splash
# screen shows until the window is asked to close (SDL turns the TERM signal
# into that request), and the program must then end cleanly.
echo "starting the game for 3 seconds"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" timeout --preserve-status -s TERM -k 10 3 ./rookmere
echo "the game ended cleanly"

export ROOKMERE_SCREENSHOT="$ROOT/build/screenshot.png"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./rookmere "$@"
status=$?
if [ -f "$ROOKMERE_SCREENSHOT" ]; then
  echo "screenshot: $ROOKMERE_SCREENSHOT"
fi
exit $status
