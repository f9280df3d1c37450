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

    # dpkg-source unpacks; apt-get fetches.
    scripts/install-deps.sh dpkg-dev > /dev/null

    local apt_dir=$cache/apt download=$cache/download
    rm -rf "$apt_dir" "$download" "$tree"
    mkdir -p "$apt_dir/lists/partial" "$download"

    cat > "$apt_dir/sources.list" << EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $juce8_suite main
EOF
    local apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=-"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root" -q)

    echo "juce8: fetching juce $juce8_debian_version from Debian $juce8_suite's sources" >&2
    if ! apt-get "${apt_options[@]}" update > "$apt_dir/update.log" 2>&1; then
        cat "$apt_dir/update.log" >&2
        echo "juce8: FAIL: cannot read Debian $juce8_suite's source index" >&2
        return 1
    fi
    # apt refuses a file whose checksum differs from the signed index's.
    if ! (cd "$download" && apt-get "${apt_options[@]}" source --download-only "juce=$juce8_debian_version") \
        > "$apt_dir/source.log" 2>&1; then
        cat "$apt_dir/source.log" >&2
        echo "juce8: FAIL: cannot fetch juce $juce8_debian_version" >&2
        return 1
    fi

    # Unpacks and applies Debian's patches; --no-check because apt has
    # already checked the files against the signed index.
    local dsc=$download/juce_$juce8_debian_version.dsc
    if ! dpkg-source --no-check -x "$dsc" "$tree" > "$apt_dir/unpack.log" 2>&1; then
        cat "$apt_dir/unpack.log" >&2
        echo "juce8: FAIL: cannot unpack $dsc" >&2
        return 1
    fi

    local found
    found=$(sed -n 's/^project *(JUCE VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt" | head -n 1)
    if [ "$found" != "$juce8_version" ]; then
        echo "juce8: FAIL: $tree is JUCE ${found:-of no version}, not $juce8_version" >&2
        return 1
    fi
    rm -rf "$download"
    touch "$tree/.murel-unpacked"
    echo "juce8: JUCE $juce8_version unpacked in $tree" >&2
}

if [ "${1:-}" = "--fetch-only" ]; then
    fetch_juce8
    echo "$tree"
    exit 0
fi

# shellcheck source=common.sh
. scripts/common.sh
take_build_dir build-juce8 "$@"
set -- "${build_args[@]}"

fetch_juce8
# The benchmarks compare kernels, which the framework does not change; they
# run against JUCE 7 only.
exec ./run-tests.sh "$build_dir" -DMUREL_JUCE_SOURCE_DIR="$tree" -DMUREL_BUILD_BENCHMARKS=OFF "$@"
