# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine: sets $wine to
# Debian's 64-bit loader and starts a session in a Wine prefix made afresh
# (no settings left from an earlier run), ended when the script exits. A
# prefix is some 700 MB: it is deleted when the script succeeds, and kept for
# a look inside when it fails.
#
# Each Wine start leaves helper processes behind that hold the caller's output
# pipe: one persistent wineserver for the session, and the prefix booted once
# at its start, keep every program run to its own time.
#
# Usage: . scripts/windows/wine-session.sh; start_wine_session PREFIX_DIR

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

end_wine_session()
{
    local status=$?
    "$wineserver" -k 2> /dev/null || true
    "$wineserver" -w 2> /dev/null || true
    [ "$status" -ne 0 ] || rm -rf "$WINEPREFIX"
}

start_wine_session()
{
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p
    trap end_wine_session EXIT
    "$wine" cmd /c exit < /dev/null > /dev/null 2>&1
}
