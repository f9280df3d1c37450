#!/usr/bin/env bash
# Runs the Windows build's tests under Wine through ctest, in a Wine prefix
# made afresh for the run, on a virtual display when there is none.
#
# Usage: scripts/windows/tests.sh [BUILD_DIR] [CTEST_ARGS...]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

# shellcheck disable=SC2034 # read by common.sh
script_name=windows-tests
# shellcheck source=common.sh
. scripts/common.sh
take_build_dir build-windows "$@"
set -- "${build_args[@]}"

if [ -z "${DISPLAY:-}" ]; then
    exec scripts/with-display.sh "$0" "$build_dir" "$@"
fi

# shellcheck source=windows/wine-session.sh
. scripts/windows/wine-session.sh
start_wine_session "$root/$build_dir/wineprefix-tests"

cd "$build_dir"
# A failed test runs once more: now and then a program under Wine exits at
# once, before its first line runs (seen on a loaded two-core machine: 0.00 s,
# no output, and the same test passing at every run after). A real fault
# fails both times; the same tests also run natively on both frameworks.
ctest --output-on-failure -j1 --repeat until-pass:2 "$@"
