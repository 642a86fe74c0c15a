#!/usr/bin/env bash
# Builds the libraries the web version links (zlib, libpng, freetype, SDL2, SDL2_ttf, SDL2_image,
# SDL2_mixer, pugixml, libzstd)
# from Debian's own source packages, with Debian's emscripten, into build/web-deps/prefix.
# Emscripten's own "ports" download their sources at build time, which needs more than Debian's
# archive. Each library is built once: a second run finds it built from the same source version
# with the same compiler and this same script, and does nothing.
#
#   scripts/web-deps.sh            builds what is missing, prints the prefix on stdout
#
# apt-get source needs deb-src entries; when the machine has none, one is added beside
# /etc/apt/sources.list.d/debian.sources for the same archives and suites (through sudo unless
# root).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${WEB_DEPS_JOBS:-$(nproc)}
mkdir -p "$deps/src" "$deps/build" "$prefix"

say() { echo "web-deps: $*" >&2; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

command -v emcc >/dev/null || { say "emcc not found (Debian package emscripten)"; exit 1; }
command -v dpkg-source >/dev/null || { say "dpkg-source not found (Debian package dpkg-dev)"; exit 1; }

# What a built library depends on besides its source and its options: the compiler.
toolchain=$(emcc --version | head -n 1 | sha256sum | cut -c1-16)

source_entries_present() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

ensure_source_entries() {
  source_entries_present && return 0
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ ! -r "$sources" ]; then
    say "no deb-src entry, and no $sources to take the archives from: add a deb-src line by hand"
    exit 1
  fi
  say "adding deb-src entries for the archives of $sources"
  sed 's/^Types: deb$/Types: deb-src/' "$sources" | "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  "${sudo[@]}" apt-get update -q >&2
}

# The newest version of source package $1 the archives hold, whose files can be had, unpacked in
# $deps/src; echoes its folder. A version an archive lists but no longer serves (a security
# update's sources gone from the mirror) is passed over for the next one.
fetch() {
  local package=$1 version folder
  local versions
  versions=$(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V)
  if [ -z "$versions" ]; then
    ensure_source_entries
    versions=$(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V)
  fi
  [ -n "$versions" ] || { say "apt knows no source package $package"; exit 1; }
  for version in $versions; do
    local plain=${version#*:}  # the epoch is not part of the file names
    local dsc=$deps/src/${package}_${plain}.dsc
    if [ ! -f "$dsc" ]; then
      (cd "$deps/src" && apt-get source -q --download-only "$package=$version" >/dev/null 2>&1) || continue
    fi
    folder=$deps/src/$package-$plain
    if [ ! -d "$folder" ]; then
      rm -rf "$folder.tmp"
      dpkg-source -q --no-check -x "$dsc" "$folder.tmp" >/dev/null 2>&1 || continue
      mv "$folder.tmp" "$folder"
    fi
    echo "$folder"
    return 0
  done
  say "none of the versions of $package could be fetched: $(echo $versions)"
  exit 1
}

# built NAME FOLDER OPTION...: whether NAME was built from FOLDER with these options and this
# compiler.
stamp_of() { echo "$(basename "$2") $toolchain ${*:3}"; }
built() { [ -f "$prefix/.built-$1" ] && [ "$(cat "$prefix/.built-$1")" = "$(stamp_of "$@")" ]; }
mark_built() { stamp_of "$@" >"$prefix/.built-$1"; }

cmake_build() {
  local name=$1 source=$2
  shift 2
  local build=$deps/build/$name
  rm -rf "$build"
  emcmake cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$build.log" 2>&1 || { say "$name: configure failed, see $build.log"; exit 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { say "$name: build failed, see $build.log"; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { say "$name: install failed, see $build.log"; exit 1; }
}

# zlib: its own ./configure, as its CMake build makes only a shared library under emscripten.
src=$(fetch zlib)
if ! built zlib "$src"; then
  say "building zlib from $(basename "$src")"
  build=$deps/build/zlib
  rm -rf "$build" && cp -a "$src" "$build"
  (cd "$build" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j "$jobs" libz.a &&
    emmake make install) >"$build.log" 2>&1 || { say "zlib: build failed, see $build.log"; exit 1; }
  mark_built zlib "$src"
fi

src=$(fetch libpng1.6)
options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DM_LIBRARY=)
if ! built libpng "$src" "${options[@]}"; then
  say "building libpng from $(basename "$src")"
  cmake_build libpng "$src" "${options[@]}"
  mark_built libpng "$src" "${options[@]}"
fi

# freetype with zlib (FT_REQUIRE_ZLIB: its compressed fonts, and no copy of zlib of its own) and
# nothing else found by chance on the build machine.
src=$(fetch freetype)
options=(-DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON
  -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$prefix")
if ! built freetype "$src" "${options[@]}"; then
  say "building freetype from $(basename "$src")"
  cmake_build freetype "$src" "${options[@]}"
  mark_built freetype "$src" "${options[@]}"
fi

src=$(fetch libsdl2)
options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF)
if ! built sdl2 "$src" "${options[@]}"; then
  say "building SDL2 from $(basename "$src")"
  cmake_build sdl2 "$src" "${options[@]}"
  mark_built sdl2 "$src" "${options[@]}"
fi

src=$(fetch libsdl2-ttf)
options=(-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF)
if ! built sdl2-ttf "$src" "${options[@]}"; then
  say "building SDL2_ttf from $(basename "$src")"
  cmake_build sdl2-ttf "$src" "${options[@]}"
  mark_built sdl2-ttf "$src" "${options[@]}"
fi

# SDL2_image reads PNG through libpng, as Debian's does; JPEG, TIFF and WebP would need
# libraries of their own, and no game on the engine ships such pictures.
src=$(fetch libsdl2-image)
options=(-DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=OFF
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF)
if ! built sdl2-image "$src" "${options[@]}"; then
  say "building SDL2_image from $(basename "$src")"
  cmake_build sdl2-image "$src" "${options[@]}"
  mark_built sdl2-image "$src" "${options[@]}"
fi

# SDL2_mixer plays WAV through its own reader, Ogg Vorbis through the stb_vorbis and MP3
# through the dr_mp3 that ship in its source; FLAC, Opus, MOD and MIDI would need libraries of
# their own, and no game on the engine ships such sounds.
src=$(fetch libsdl2-mixer)
options=(-DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF)
if ! built sdl2-mixer "$src" "${options[@]}"; then
  say "building SDL2_mixer from $(basename "$src")"
  cmake_build sdl2-mixer "$src" "${options[@]}"
  mark_built sdl2-mixer "$src" "${options[@]}"
fi

# The maps part reads Tiled's XML through pugixml, and layer data packed by zlib or libzstd.
src=$(fetch pugixml)
options=(-DPUGIXML_BUILD_TESTS=OFF)
if ! built pugixml "$src" "${options[@]}"; then
  say "building pugixml from $(basename "$src")"
  cmake_build pugixml "$src" "${options[@]}"
  mark_built pugixml "$src" "${options[@]}"
fi

# libzstd's CMake build is in build/cmake; the library only, with no threads of its own.
src=$(fetch libzstd)
options=(-DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON
  -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF)
if ! built zstd "$src" "${options[@]}"; then
  say "building libzstd from $(basename "$src")"
  cmake_build zstd "$src/build/cmake" "${options[@]}"
  mark_built zstd "$src" "${options[@]}"
fi

# RapidJSON is headers only: Debian's rapidjson-dev is copied in, so that the web build sees no
# other header of the build machine.
if [ ! -f /usr/include/rapidjson/reader.h ]; then
  say "RapidJSON's headers not found (Debian package rapidjson-dev)"
  exit 1
fi
rapidjson=$(dpkg-query -W -f='${Version}' rapidjson-dev 2>/dev/null || echo unknown)
if ! built rapidjson "rapidjson-$rapidjson"; then
  rm -rf "$prefix/include/rapidjson" && cp -a /usr/include/rapidjson "$prefix/include/"
  mkdir -p "$prefix/lib/cmake/RapidJSON"
  # shellcheck disable=SC2016
  echo 'get_filename_component(RAPIDJSON_INCLUDE_DIRS "${CMAKE_CURRENT_LIST_DIR}/../../../include" ABSOLUTE)' \
    >"$prefix/lib/cmake/RapidJSON/RapidJSONConfig.cmake"
  mark_built rapidjson "rapidjson-$rapidjson"
fi

echo "$prefix"
