#!/usr/bin/env bash
# Builds the VST3 SDK's own validator, the program that loads a VST3 bundle
# as the format's makers test one, and prints its path.
#
# The SDK is Debian 13's `vst3sdk` source package, fetched as scripts/juce8.sh
# fetches JUCE 8 (a private list of Debian's source archive, each file checked
# against the archive's signed index, Debian's patches applied) and kept with
# the validator built from it in a cache folder that later runs reuse. Only
# the validator is built: no examples, no editor library, no self-test.
#
# With --windows it cross-builds validator.exe with MinGW-w64
# (cmake/WindowsToolchain.cmake), to run under Wine on the Windows VST3.
#
# Usage: scripts/vst3-validator.sh [--windows]
#   The cache is MUREL_VST3SDK_CACHE, or .cache/vst3sdk in the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh
root=$(pwd)

# The one version the checks run; Debian's revision with it.
sdk_version=3.7.10
sdk_debian_version=3.7.10.14+~4.13.3-4
sdk_suite=trixie

platform=linux
case ${1:-} in
    "") ;;
    --windows) platform=windows ;;
    *)
        echo "vst3-validator: unknown option '$1' (usage: scripts/vst3-validator.sh [--windows])" >&2
        exit 2
        ;;
esac

cache=${MUREL_VST3SDK_CACHE:-$root/.cache/vst3sdk}
tree=$cache/vst3sdk-$sdk_debian_version
build=$cache/build-$platform

fetch_sdk()
{
    if [ -f "$tree/.murel-unpacked" ]; then
        return 0
    fi
    rm -rf "$cache/apt" "$tree"
    fetch_debian_source "$cache/apt" "$sdk_suite" vst3sdk "$sdk_debian_version" "$tree" || return 1

    # Debian's source package holds the SDK's folders as they are published,
    # "public-sdk" among them, where the SDK's build and sources want
    # "public.sdk"; Debian's own build links one to the other, as here.
    ln -s public-sdk "$tree/public.sdk"
    local found
    found=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$tree/CMakeLists.txt" | head -n 1)
    if [ "$found" != "$sdk_version" ]; then
        echo "vst3-validator: FAIL: $tree is the SDK ${found:-of no version}, not $sdk_version" >&2
        return 1
    fi
    touch "$tree/.murel-unpacked"
}

# What was built is kept while this script stays as it is.
recipe=$(sha256sum "$0" | cut -d' ' -f1)
stamp=$build/.murel-built
program=validator
[ "$platform" = linux ] || program=validator.exe
validator=$build/$program
if [ -x "$validator" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
    echo "$validator"
    exit 0
fi

fetch_sdk
rm -rf "$build"
mkdir -p "$build"

source_dir=$tree
cmake_args=(-DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF)
if [ "$platform" = windows ]; then
    scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 > /dev/null
    # The SDK tells its platforms apart before its first project(), where
    # CMake still describes the machine it runs on: a Windows build from
    # Linux would take the Linux sources. A project around it declared first
    # makes the toolchain's platform the one it sees.
    source_dir=$build/outer
    mkdir -p "$source_dir"
    cat > "$source_dir/CMakeLists.txt" << EOF
cmake_minimum_required (VERSION 3.19)
project (vst3_validator_windows C CXX)
add_subdirectory ("$tree" sdk)
# Its entry point is wmain, which MinGW links with -municode.
target_link_options (validator PRIVATE -municode)
EOF
    cmake_args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake")
fi

echo "vst3-validator: building the VST3 SDK $sdk_version's validator for $platform in $build" >&2
if ! configure_build -S "$source_dir" -B "$build" "${cmake_args[@]}" > "$build/configure.log" 2>&1 ||
    ! cmake --build "$build" -j"$(build_jobs)" --target validator > "$build/build.log" 2>&1; then
    tail -n 40 "$build/configure.log" "$build/build.log" 2> /dev/null >&2
    echo "vst3-validator: FAIL: cannot build the validator (logs in $build)" >&2
    exit 1
fi
# The SDK puts it in bin/ or in bin/Release/, as its build is configured.
built=$(find "$build/bin" -name "$program" -type f -print -quit)
[ -n "$built" ] || fail "the build made no $program in $build/bin"
cp "$built" "$validator"

echo "$recipe" > "$stamp"
echo "$validator"
