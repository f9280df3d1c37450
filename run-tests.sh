#!/usr/bin/env bash
# Builds Murel and runs the whole test suite.
#
# Usage: ./run-tests.sh [BUILD_DIR] [CMAKE_ARGS...]   (as scripts/build.sh;
# with no arguments: Debian's JUCE, in build/)
set -euo pipefail
cd "$(dirname "$0")"

# shellcheck source=scripts/common.sh
. scripts/common.sh
take_build_dir build "$@"
set -- "${build_args[@]}"

scripts/install-deps.sh
scripts/build.sh "$build_dir" "$@"

# The editor tests need an X display; scripts/with-display.sh gives them a
# virtual one with a window manager when there is none, so that the LV2
# editor can be hosted too. The tests run side by side, as many as the build
# runs jobs; those that put windows on that one display take turns (they hold
# its lock, tests/CMakeLists.txt).
root=$(pwd)
cd "$build_dir"
"$root/scripts/with-display.sh" ctest --output-on-failure -j"$(build_jobs)"
