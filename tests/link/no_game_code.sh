#!/bin/sh
# no_game_code.sh NM READELF GAME_LIBRARY PROGRAM...
# Fails when a program holds code of the game: a symbol that the game's
# library defines strongly (functions and data, not the inline and template
# code every layer may instantiate), or a library only the game needs
# (SDL_mixer, Box2D). The SWF player's tools must link none of it.
set -eu
nm=$1 readelf=$2 game=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Strong definitions only: T (code), D (data), B (zeroed data), R (read-only).
"$nm" --defined-only -g -P "$game" 2>/dev/null | awk 'NF >= 2 && $2 ~ /^[TDBR]$/ { print $1 }' | sort -u >"$work/game"
if [ ! -s "$work/game" ]; then
    echo "no symbols read from $game" >&2
    exit 1
fi
status=0
for program in "$@"; do
    "$nm" --defined-only -P "$program" | awk 'NF >= 2 { print $1 }' | sort -u >"$work/program"
    comm -12 "$work/game" "$work/program" >"$work/shared"
    count=$(wc -l <"$work/shared")
    if [ "$count" -ne 0 ]; then
        echo "$program holds $count symbols of the game, for one:" >&2
        head -5 "$work/shared" | (c++filt 2>/dev/null || cat) >&2
        status=1
    fi
    if "$readelf" -d "$program" | grep -E 'NEEDED.*(SDL_mixer|box2d)' >&2; then
        echo "$program needs a library of the game" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "no game code in: $*"
exit "$status"
