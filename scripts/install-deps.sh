#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Checks first, so a second run does nothing. python3-yaswfp and ffmpeg are a
# second SWF reader and an outside SWF writer for the movie tests. The two
# font packages give the menus their Latin font and the Japanese one (free
# to ship: their licences are copied beside them into the resources).
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config lld time
  libsdl1.2-dev libsdl-mixer1.2-dev libvorbis-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libx11-dev
  libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libbox2d-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-vlgothic
  libxml2-utils libexpat1-dev imagemagick netpbm zip unzip python3 assimp-utils admesh
  clang libclang-rt-14-dev
  python3-yaswfp ffmpeg libassimp-dev assimp-testmodels
)

# One query for them all (a start of scripts/run.sh waits on it).
installed=$(dpkg-query -W -f='${Status} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null |
  sed -n 's/^install ok installed //p' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
