#!/usr/bin/env bash
# Configures and builds everything (Release).
#
# Usage: scripts/build.sh [BUILD_DIR] [CMAKE_ARGS...]
#   BUILD_DIR defaults to build; a first argument starting with '-' is taken
#   as a CMake argument. For example, against a JUCE 8 tree:
#   scripts/build.sh build-juce8 -DMUREL_JUCE_SOURCE_DIR=/abs/path/JUCE
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=common.sh
. scripts/common.sh
take_build_dir build "$@"
set -- "${build_args[@]}"

jobs=$(build_jobs)
configure_build -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j"$jobs"
