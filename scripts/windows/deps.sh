#!/usr/bin/env bash
# Builds the C libraries the Windows build links (zlib, libpng, libjpeg-turbo,
# expat) for MinGW-w64 from Debian's own sources of them, with Debian's
# patches, as static libraries in BUILD_DIR/deps/prefix. Debian packages none
# of them for MinGW, and Debian's framework leaves its bundled copies out.
#
# The sources come through apt with a private list of Debian's source archive
# (apt checks them against the archive's signed index); the machine's own apt
# configuration is not touched. A second run reuses what the first built.
#
# Usage: scripts/windows/deps.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck disable=SC2034 # read by common.sh
script_name=windows-deps
# shellcheck source=common.sh
. scripts/common.sh
root=$(pwd)

build_dir=${1:?usage: scripts/windows/deps.sh BUILD_DIR}
mkdir -p "$build_dir"
deps=$(cd "$build_dir" && pwd)/deps
prefix=$deps/prefix
toolchain=$root/cmake/WindowsToolchain.cmake

sources=(zlib libpng1.6 libjpeg-turbo expat)
# What was built is kept while this script stays as it is.
stamp=$prefix/.murel-deps
recipe=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
    echo "windows-deps: reusing $prefix"
    exit 0
fi

rm -rf "$deps"
mkdir -p "$deps/src" "$prefix"
private_apt "$deps/apt" bookworm main

echo "windows-deps: fetching Debian's sources of ${sources[*]}"
apt-get "${apt_options[@]}" update > "$deps/apt/update.log"
(cd "$deps/src" && apt-get "${apt_options[@]}" source "${sources[@]}" > "$deps/apt/source.log")

source_dir()
{
    find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

cmake_build()
{
    local name=$1 dir=$2
    shift 2
    cmake -S "$dir" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" > "$deps/$name.log"
    cmake --build "$deps/build/$name" -j"$(build_jobs)" --target install >> "$deps/$name.log"
}

# zlib: only its static library, named as other libraries expect to find it.
zlib=$(source_dir zlib)
echo "windows-deps: $(basename "$zlib")"
cmake -S "$zlib" -B "$deps/build/zlib" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON > "$deps/zlib.log"
cmake --build "$deps/build/zlib" -j"$(build_jobs)" --target zlibstatic >> "$deps/zlib.log"
mkdir -p "$prefix/include" "$prefix/lib"
cp "$zlib/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"
cp "$deps/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"

libpng=$(source_dir libpng1.6)
echo "windows-deps: $(basename "$libpng")"
cmake_build libpng "$libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"

libjpeg=$(source_dir libjpeg-turbo)
echo "windows-deps: $(basename "$libjpeg")"
cmake_build libjpeg "$libjpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# Debian's development package installs the private header too; the framework reads it.
cp "$libjpeg/jpegint.h" "$prefix/include/"
# The framework includes jpeglib.h inside a namespace of its own and needs
# "boolean" declared there, even when windows.h has declared the global one
# (the same type: a repeated typedef of it is allowed).
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* declared in the including namespace too */|' "$prefix/include/jconfig.h"

expat=$(source_dir expat)/expat
echo "windows-deps: $(basename "$(dirname "$expat")")"
cmake -S "$expat" -B "$deps/build/expat" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF > "$deps/expat.log"
# Debian's patches test "XML_DTD == 1", as its autotools build defines it;
# expat's CMake build defines it empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$deps/build/expat/expat_config.h"
cmake --build "$deps/build/expat" -j"$(build_jobs)" --target install >> "$deps/expat.log"

# Their licences travel with the binaries that link them.
notices=$prefix/share/licences
mkdir -p "$notices"
{
    for notice in "$zlib/LICENSE" "$libpng/LICENSE" "$libjpeg/LICENSE.md" "$libjpeg/README.ijg" "$expat/COPYING"; do
        printf '==== %s: %s ====\n\n' "$(basename "$(dirname "$notice")")" "$(basename "$notice")"
        cat "$notice"
        printf '\n'
    done
} > "$notices/THIRD-PARTY.txt"

echo "$recipe" > "$stamp"
echo "windows-deps: built in $prefix"
