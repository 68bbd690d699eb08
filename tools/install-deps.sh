#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
# Idempotent and quiet: it asks apt only for what is missing, and runs
# 'apt-get update' only when something has to be installed.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  libjson-c-dev
  zlib1g-dev
  # Image decoders and the PNG writer; bzip2 unpacks packed texture pages.
  libpng-dev
  # Fonts from font files (FreeType), the system's font folders (fontconfig), and
  # the DejaVu fonts the font tests load and the built-in font was drawn from.
  libfreetype-dev
  libfontconfig-dev
  fonts-dejavu-core
  libjpeg62-turbo-dev
  libgif-dev
  libbz2-dev
  libssl-dev
  # Zip archives (zip_unzip).
  libzip-dev
  libsdl2-dev
  # Ogg Vorbis decoding (vorbisfile) and, for the audio tests' fixtures, encoding (vorbisenc).
  libvorbis-dev
  libegl-dev
  libgl-dev
  libegl-mesa0
  libgl1-mesa-dri
  # A virtual display: the process test of the stop signals runs a windowed game.
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
