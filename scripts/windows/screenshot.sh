#!/usr/bin/env bash
# Opens the Windows Standalone (the editor in its window) under Wine on a
# virtual display, takes a screenshot of the display, and checks that the
# window drew: many colours, not a black or empty screen.
#
# Usage: scripts/windows/screenshot.sh BUILD_DIR OUTPUT.png
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck disable=SC2034 # read by common.sh
script_name=windows-screenshot
# shellcheck source=common.sh
. scripts/common.sh
root=$(pwd)

build_dir=${1:?usage: scripts/windows/screenshot.sh BUILD_DIR OUTPUT.png}
output=${2:?usage: scripts/windows/screenshot.sh BUILD_DIR OUTPUT.png}

scripts/install-deps.sh x11-apps netpbm xdotool

if [ -z "${DISPLAY:-}" ]; then
    exec scripts/with-display.sh "$0" "$@"
fi

load_facts "$build_dir" MUREL_STANDALONE || fail "cannot use the build in $build_dir"

# shellcheck source=windows/wine-session.sh
. scripts/windows/wine-session.sh
start_wine_session "$root/$build_dir/wineprefix-screenshot"

"$wine" "$MUREL_STANDALONE" < /dev/null > "$build_dir/windows-standalone.log" 2>&1 &
app=$!

# The window, once it is there, and a few seconds for its first paint.
for _ in $(seq 1 60); do
    xdotool search --onlyvisible --name '^Murel' > /dev/null 2>&1 && break
    sleep 1
done
if ! xdotool search --onlyvisible --name '^Murel' > /dev/null 2>&1; then
    fail "no Murel window appeared within 60 s"
fi
sleep 5

mkdir -p "$(dirname "$output")"
xwd -root -silent | xwdtopnm 2> /dev/null | pnmtopng > "$output"
kill "$app" 2> /dev/null || true

colours=$(pngtopnm "$output" | ppmhist -noheader | wc -l)
if [ "$colours" -lt 16 ]; then
    fail "the screen holds only $colours colours ($output)"
fi
echo "windows-screenshot: $output ($colours colours)"
