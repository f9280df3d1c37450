#!/usr/bin/env bash
# Runs the Windows build's tests under Wine through ctest, in a Wine prefix
# made afresh for the run (so no settings are left from an earlier one), on a
# virtual display when there is none.
#
# Each Wine start leaves helper processes behind that hold ctest's output pipe:
# one persistent wineserver for the whole run, and the prefix booted once
# before the first test, keep each test to the time it takes.
#
# Usage: scripts/windows-tests.sh [BUILD_DIR] [CTEST_ARGS...]   (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=build-windows
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    build_dir=$1
    shift
fi

if [ -z "${DISPLAY:-}" ]; then
    exec scripts/with-display.sh "$0" "$build_dir" "$@"
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

export WINEPREFIX=$root/$build_dir/wineprefix-tests WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

"$wineserver" -p
trap '"$wineserver" -k 2> /dev/null || true' EXIT
"$wine" cmd /c exit < /dev/null > /dev/null 2>&1

cd "$build_dir"
ctest --output-on-failure -j1 "$@"
