#!/usr/bin/env bash
# Builds Murel and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
scripts/build.sh

cd build
# The editor tests need an X display; give them a virtual one when there is
# none, with a window manager, as on a desktop, so that the LV2 editor can be
# hosted too.
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
        openbox > /dev/null 2>&1 &
        wm=$!
        sleep 1
        if kill -0 "$wm" 2> /dev/null; then export MUREL_WINDOW_MANAGER=openbox; fi
        ctest --output-on-failure -j1
        status=$?
        kill "$wm" 2> /dev/null
        exit $status'
else
    ctest --output-on-failure -j1
fi
