#!/usr/bin/env bash
# Builds Murel and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
scripts/build.sh

cd build
# The editor tests need an X display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j1
else
    ctest --output-on-failure -j1
fi
