#!/usr/bin/env bash
# Builds Murel against JUCE 8 and runs the whole test suite, as ./run-tests.sh
# does against Debian 12's JUCE 7.
#
# JUCE 8 is Debian 13's `juce` source package. Its binary packages are built
# against a newer glibc and libstdc++ than Debian 12 has (their juceaide does
# not run here), so the source package is fetched through a private list of
# Debian's source archive (apt checks it against the archive's signed index;
# the machine's own apt configuration is not touched) and unpacked with
# Debian's patches, which link the system codec libraries in place of the
# bundled copies the "+ds" tarball leaves out. The unpacked tree is kept in a
# cache folder that later runs reuse.
#
# Usage: scripts/juce8.sh [BUILD_DIR] [CMAKE_ARGS...]
#   BUILD_DIR defaults to build-juce8. The cache is MUREL_JUCE8_CACHE, or
#   .cache/juce8 in the checkout. With --fetch-only as the only argument, it
#   fetches and unpacks the framework and prints the tree's path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=common.sh
. scripts/common.sh

# The one version this project builds against; Debian's revision with it.
juce8_version=8.0.6
juce8_debian_version=8.0.6+ds-2
juce8_suite=trixie

cache=${MUREL_JUCE8_CACHE:-$root/.cache/juce8}
tree=$cache/juce-$juce8_debian_version

fetch_juce8()
{
    if [ -f "$tree/.murel-unpacked" ]; then
        return 0
    fi

    rm -rf "$cache/apt" "$tree"
    fetch_debian_source "$cache/apt" "$juce8_suite" juce "$juce8_debian_version" "$tree" || return 1

    local found
    found=$(sed -n 's/^project *(JUCE VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt" | head -n 1)
    if [ "$found" != "$juce8_version" ]; then
        echo "juce8: FAIL: $tree is JUCE ${found:-of no version}, not $juce8_version" >&2
        return 1
    fi
    touch "$tree/.murel-unpacked"
    echo "juce8: JUCE $juce8_version unpacked in $tree" >&2
}

if [ "${1:-}" = "--fetch-only" ]; then
    fetch_juce8
    echo "$tree"
    exit 0
fi

take_build_dir build-juce8 "$@"
set -- "${build_args[@]}"

fetch_juce8
# The benchmarks compare kernels, which the framework does not change; they
# run against JUCE 7 only.
exec ./run-tests.sh "$build_dir" -DMUREL_JUCE_SOURCE_DIR="$tree" -DMUREL_BUILD_BENCHMARKS=OFF "$@"
