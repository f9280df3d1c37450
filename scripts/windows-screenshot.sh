#!/usr/bin/env bash
# Opens the Windows Standalone (the editor in its window) under Wine on a
# virtual display, takes a screenshot of the display, and checks that the
# window drew: many colours, not a black or empty screen.
#
# Usage: scripts/windows-screenshot.sh BUILD_DIR OUTPUT.png
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=${1:?usage: scripts/windows-screenshot.sh BUILD_DIR OUTPUT.png}
output=${2:?usage: scripts/windows-screenshot.sh BUILD_DIR OUTPUT.png}

packages=(x11-apps netpbm xdotool)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -z "${DISPLAY:-}" ]; then
    exec scripts/with-display.sh "$0" "$@"
fi

# shellcheck source=/dev/null
. "$build_dir/murel-facts.sh"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$root/$build_dir/wineprefix-screenshot WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

"$wineserver" -p
trap '"$wineserver" -k 2> /dev/null || true' EXIT
"$wine" cmd /c exit < /dev/null > /dev/null 2>&1

"$wine" "$MUREL_STANDALONE" < /dev/null > "$build_dir/windows-standalone.log" 2>&1 &
app=$!

# The window, once it is there, and a few seconds for its first paint.
for _ in $(seq 1 60); do
    xdotool search --onlyvisible --name '^Murel' > /dev/null 2>&1 && break
    sleep 1
done
if ! xdotool search --onlyvisible --name '^Murel' > /dev/null 2>&1; then
    echo "windows-screenshot: FAIL: no Murel window appeared within 60 s" >&2
    exit 1
fi
sleep 5

mkdir -p "$(dirname "$output")"
xwd -root -silent | xwdtopnm 2> /dev/null | pnmtopng > "$output"
kill "$app" 2> /dev/null || true

colours=$(pngtopnm "$output" | ppmhist -noheader | wc -l)
if [ "$colours" -lt 16 ]; then
    echo "windows-screenshot: FAIL: the screen holds only $colours colours ($output)" >&2
    exit 1
fi
echo "windows-screenshot: $output ($colours colours)"
