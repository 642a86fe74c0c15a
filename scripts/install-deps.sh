#!/usr/bin/env bash
# Installs the Debian packages the project needs that this machine lacks (through sudo unless root).
set -euo pipefail

packages=(
  cmake g++ clang libclang-rt-14-dev make pkg-config
  libsdl2-dev libsdl2-gfx-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libasound2-dev
  libfontconfig-dev fonts-dejavu-core rapidjson-dev
  libpugixml-dev zlib1g-dev libzstd-dev tiled vorbis-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool libx11-dev libxtst-dev libxdamage-dev libpng-dev inotify-tools openbox
  libwayland-dev weston
  doxygen desktop-file-utils dpkg-dev file
  lintian appstream man-db groff-base python3
  emscripten node-acorn nodejs chromium
)
# The web test's driver comes from npm: Debian's, unless a node of another origin brought its own.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
