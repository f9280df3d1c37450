#!/usr/bin/env bash
# Fetches the CLAP headers the CLAP wrapper builds against and prints the
# folder that holds clap/clap.h.
#
# Debian packages no CLAP headers of their own; Debian 12's qtractor source
# package carries CLAP 1.1.6 under src/clap/include/clap (MIT, as its
# debian/copyright says). The source package comes through a private list of
# Debian's source archive (scripts/common.sh: the archive's address from the
# machine's own apt configuration, each file checked against the signed
# index), is unpacked with dpkg-source and only the headers are kept, in a
# cache folder later runs reuse.
#
# Usage: formats/clap/fetch-headers.sh
#   The cache is MUREL_CLAP_CACHE, or .cache/clap in the checkout.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

# shellcheck source=../../scripts/common.sh
. scripts/common.sh

clap_version=1.1.6
source_package=qtractor
source_version=0.9.31-1
source_suite=bookworm

cache=${MUREL_CLAP_CACHE:-$root/.cache/clap}
headers=$cache/clap-$clap_version/include

# version.h spells the version as three macros.
header_version()
{
    local file=$1/clap/version.h part version=""
    for part in MAJOR MINOR REVISION; do
        version+=$(sed -n "s/^#define CLAP_VERSION_$part[ (]*\([0-9]*\).*/\1/p" "$file" 2> /dev/null | head -n 1).
    done
    echo "${version%.}"
}

if [ ! -f "$headers/.murel-unpacked" ]; then
    tree=$cache/$source_package-$source_version
    rm -rf "$tree" "$headers"
    fetch_debian_source "$cache/apt" "$source_suite" "$source_package" "$source_version" "$tree" || exit 1

    found=$(header_version "$tree/src/clap/include")
    if [ "$found" != "$clap_version" ]; then
        rm -rf "$tree"
        fail "$source_package $source_version carries CLAP ${found:-of no version}, not $clap_version"
    fi
    mkdir -p "$headers"
    cp -R "$tree/src/clap/include/clap" "$headers/clap"
    # The headers' licence goes with them.
    cp "$tree/debian/copyright" "$headers/clap/debian-copyright"
    rm -rf "$tree"
    touch "$headers/.murel-unpacked"
    echo "clap: CLAP $clap_version headers in $headers" >&2
fi

echo "$headers"
