#!/usr/bin/env bash
# Cross-builds Murel for 64-bit Windows on Debian (MinGW-w64, Debian's JUCE 7)
# and makes BUILD_DIR/Murel-<version>-windows-x64.zip: the VST3 bundle, the CLAP, the
# Standalone program, the factory presets, the licence and an install note.
#
# With --tests it also builds the unit and hosted tests and runs them under
# Wine (scripts/windows/tests.sh).
#
# Usage: scripts/windows/build.sh [BUILD_DIR] [--tests]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck disable=SC2034 # read by common.sh
script_name=windows
# shellcheck source=common.sh
. scripts/common.sh
root=$(pwd)

build_dir=build-windows
tests=OFF
for argument in "$@"; do
    case $argument in
        --tests) tests=ON ;;
        -*)
            echo "windows: unknown option '$argument' (usage: scripts/windows/build.sh [BUILD_DIR] [--tests])" >&2
            exit 2
            ;;
        *) build_dir=$argument ;;
    esac
done

scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 zip
scripts/windows/deps.sh "$build_dir"

# Wine keeps its own Windows in the build folder, not in ~/.wine.
export WINEPREFIX=$root/$build_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# MurelPresets runs the preset writer under Wine.
targets=(Murel_VST3 Murel_CLAP Murel_Standalone MurelPresets)
[ "$tests" = OFF ] || targets+=(MurelTests MurelHostedTests MurelRawClapTests)

configure_build -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DMUREL_WINDOWS_DEPS_DIR="$root/$build_dir/deps/prefix" \
    -DMUREL_BUILD_TESTS="$tests" -DMUREL_BUILD_BENCHMARKS=OFF -DMUREL_BUILD_TOOLS=OFF
cmake --build "$build_dir" -j"$(build_jobs)" --target "${targets[@]}"

load_facts "$build_dir" MUREL_VST3_BUNDLE MUREL_CLAP MUREL_STANDALONE || fail "cannot use the build in $build_dir"

# The zip: hosts look for Murel.vst3 as a folder in "C:\Program Files\Common Files\VST3".
staging=$build_dir/zip/Murel-$MUREL_VERSION-windows-x64
rm -rf "$build_dir/zip"
mkdir -p "$staging"
cp -r "$MUREL_VST3_BUNDLE" "$staging/Murel.vst3"
cp "$MUREL_STANDALONE" "$staging/Murel.exe"
# A CLAP is one file, a DLL named Murel.clap.
cp "$MUREL_CLAP" "$staging/Murel.clap"
mkdir -p "$staging/Presets"
cp "$MUREL_VST3_PRESETS"/*.vstpreset "$staging/Presets/"
x86_64-w64-mingw32-strip --strip-unneeded "$staging/Murel.exe" "$staging/Murel.clap" "$staging"/Murel.vst3/Contents/x86_64-win/*.vst3
cp LICENSE "$staging/LICENSE.txt"
cp packaging/windows/INSTALL.txt "$staging/INSTALL.txt"
cp "$build_dir/deps/prefix/share/licences/THIRD-PARTY.txt" "$staging/THIRD-PARTY.txt"
# Windows' own tools expect CR LF in text files.
sed -i 's/$/\r/' "$staging"/*.txt

zip_file=$root/$build_dir/Murel-$MUREL_VERSION-windows-x64.zip
rm -f "$zip_file"
(cd "$build_dir/zip" && zip -q -r -X "$zip_file" "$(basename "$staging")")
echo "windows: $zip_file"

if [ "$tests" = ON ]; then
    scripts/windows/tests.sh "$build_dir"
fi
