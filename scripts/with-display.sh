#!/usr/bin/env bash
# Runs a command where it can open windows: on the present display, or, when
# there is none, on a virtual one with a window manager, as on a desktop (the
# framework's LV2 host sets its properties on the editor's window through it).
# MUREL_WINDOW_MANAGER is set when a window manager is running.
#
# Usage: scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
    if kill -0 "$wm" 2> /dev/null; then export MUREL_WINDOW_MANAGER=openbox; fi
    "$@"
    status=$?
    kill "$wm" 2> /dev/null
    exit $status' with-display "$@"
