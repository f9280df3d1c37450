#!/usr/bin/env bash
# Runs ./install.sh as a new user would (the README's first command), with HOME
# a fresh empty folder, and checks what it reports: every artefact it lists is
# there and works (the VST3 and LV2 bundles with their binaries, the CLAP, the
# Standalone "murel" and murel-render as programs, a menu entry that starts
# that Standalone, a demo WAV that holds sound and a PNG plot), it replaces a
# Standalone left under the old name "Murel", and it gives the PATH advice
# exactly when ~/.local/bin is not on PATH.
#
# Run it after ./run-tests.sh: install.sh builds in build/ too, so it finds
# almost everything built. Installs sox and desktop-file-utils from Debian
# when they are missing (root or sudo).
#
# Usage: scripts/install-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=common.sh
. scripts/common.sh

if [ $# -gt 0 ]; then
    echo "usage: scripts/install-check.sh   (install.sh always builds in build/)" >&2
    exit 2
fi

# The demo is 32-bit float WAV, which few small readers take; sox does. The
# menu entry is checked by the desktop entry format's own validator.
scripts/install-deps.sh sox desktop-file-utils

work=$(mktemp -d "${TMPDIR:-/tmp}/murel-install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
bin_dir="$home/.local/bin"
# The line install.sh tells the user to add, as it is to be written.
# shellcheck disable=SC2016
advice='export PATH="$HOME/.local/bin:$PATH"'

# install.sh with HOME (and nothing else of the user's) pointing at $home.
# The output goes to a log so it can be read back; it is shown on failure.
run_install()
{
    local log=$1 path=$2
    if ! env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
        HOME="$home" PATH="$path" "$root/install.sh" > "$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "./install.sh failed (log above)"
    fi
}

# The path install.sh reports for one artefact: the line "  <what>  <path>".
reported()
{
    local what=$1 log=$2 line
    while IFS= read -r line; do
        if [[ $line =~ ^\ \ ([^ ]+)\ +(/.*)$ ]] && [ "${BASH_REMATCH[1]}" = "$what" ]; then
            printf '%s\n' "${BASH_REMATCH[2]}"
            return 0
        fi
    done < "$log"
    return 1
}

# Every problem is told as it is found, and the check goes on to find the rest.
problems=()
problem()
{
    problems+=("$*")
    echo "install-check: FAIL: $*" >&2
}

# Everything install.sh lists in $log is there and does what it is for.
check_artefacts()
{
    local log=$1 what path
    declare -A at=()
    for what in VST3 VST3-presets LV2 CLAP Standalone menu-entry murel-render audio plot; do
        if ! path=$(reported "$what" "$log"); then
            problem "install.sh does not say where it put the $what"
            continue
        fi
        case $path in
            "$home"/*) ;;
            *) problem "install.sh put the $what outside HOME: $path" ;;
        esac
        at[$what]=$path
    done

    local vst3=${at[VST3]:-} lv2=${at[LV2]:-} clap=${at[CLAP]:-} standalone=${at[Standalone]:-}
    local render=${at[murel-render]:-} wav=${at[audio]:-} png=${at[plot]:-} entry=${at[menu-entry]:-}

    if [ -n "$vst3" ]; then
        local vst3_so
        vst3_so="$vst3/Contents/$(uname -m)-linux/$(basename "$vst3" .vst3).so"
        [ -d "$vst3" ] || problem "no VST3 bundle at $vst3"
        [ -s "$vst3_so" ] || problem "no VST3 binary at $vst3_so"
    fi

    local presets=${at[VST3-presets]:-}
    if [ -n "$presets" ]; then
        [ "$presets" = "$home/.vst3/presets/$MUREL_VST3_PRESETS_SUBFOLDER" ] \
            || problem "the VST3 presets are not where hosts look: $presets"
        compgen -G "$presets/*.vstpreset" > /dev/null || problem "no .vstpreset files in $presets"
    fi

    if [ -n "$lv2" ]; then
        [ -d "$lv2" ] || problem "no LV2 bundle at $lv2"
        if [ ! -s "$lv2/manifest.ttl" ]; then
            problem "no LV2 manifest at $lv2/manifest.ttl"
        else
            # The binary the manifest names, not a guess at its file name.
            local so
            so=$(sed -n 's/.*lv2:binary[[:space:]]*<\([^>]*\)>.*/\1/p' "$lv2/manifest.ttl")
            so=${so%%$'\n'*}
            if [ -z "$so" ]; then
                problem "$lv2/manifest.ttl names no lv2:binary"
            elif [ ! -s "$lv2/$so" ]; then
                problem "no LV2 binary at $lv2/$so (named by its manifest.ttl)"
            fi
            # A host finds it there by its URI.
            local listed
            listed=$(LV2_PATH="$(dirname "$lv2")" lv2ls 2> /dev/null) || true
            grep -qxF "$MUREL_LV2_URI" <<< "$listed" \
                || problem "lv2ls does not list $MUREL_LV2_URI from $(dirname "$lv2")"
        fi
    fi

    # The CLAP where CLAP hosts look, the module the build made, exporting its entry.
    if [ -n "$clap" ]; then
        [ "$clap" = "$home/.clap/$(basename "$MUREL_CLAP")" ] || problem "the CLAP is not where hosts look: $clap"
        if [ ! -s "$clap" ]; then
            problem "no CLAP at $clap"
        elif ! cmp -s "$clap" "$MUREL_CLAP"; then
            problem "the CLAP at $clap is not the one the build made ($MUREL_CLAP)"
        elif ! nm -D --defined-only "$clap" 2> /dev/null | grep -qw clap_entry; then
            problem "the CLAP at $clap exports no clap_entry"
        fi
    fi

    if [ -n "$standalone" ]; then
        [ "$(basename "$standalone")" = murel ] || problem "the Standalone is not named murel: $standalone"
        if [ ! -f "$standalone" ] || [ ! -x "$standalone" ]; then
            problem "no executable Standalone at $standalone"
        fi
    fi

    # The menu starts the installed Standalone by its path, with its icon.
    if [ -n "$entry" ]; then
        if [ ! -s "$entry" ]; then
            problem "no menu entry at $entry"
        else
            grep -qxF "Exec=\"$standalone\"" "$entry" \
                || problem "the menu entry $entry does not start $standalone: $(grep '^Exec=' "$entry")"
            grep -qxF "Icon=murel" "$entry" || problem "the menu entry $entry names no icon murel"
            [ -s "$home/.local/share/icons/hicolor/scalable/apps/murel.svg" ] \
                || problem "no menu icon at $home/.local/share/icons/hicolor/scalable/apps/murel.svg"
            desktop-file-validate "$entry" > "$work/desktop.txt" 2>&1 \
                || problem "desktop-file-validate refuses $entry: $(cat "$work/desktop.txt")"
        fi
    fi

    if [ -n "$render" ]; then
        if [ -f "$render" ] && [ -x "$render" ]; then
            "$render" --help > "$work/help.txt" 2>&1 || problem "$render --help exits non-zero"
        else
            problem "no executable murel-render at $render"
        fi
    fi

    if [ -n "$wav" ]; then
        if [ ! -s "$wav" ]; then
            problem "no demo audio at $wav (or it is empty)"
        elif ! sox "$wav" -n stat > "$work/stat.txt" 2>&1; then
            problem "sox cannot read the demo audio $wav: $(tail -n 1 "$work/stat.txt")"
        else
            # Not an empty or silent file: some length, a peak above -60 dBFS.
            local seconds peak
            seconds=$(sed -n 's/^Length (seconds): *//p' "$work/stat.txt")
            peak=$(sed -n 's/^Maximum amplitude: *//p' "$work/stat.txt")
            if ! awk -v s="${seconds:-0}" 'BEGIN { exit !(s > 0) }'; then
                problem "the demo audio $wav has no length (${seconds:-?} s)"
            elif ! awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.001) }'; then
                problem "the demo audio $wav is silent (peak ${peak:-?}, wanted above 0.001)"
            else
                echo "install-check: demo audio $seconds s, peak $peak"
            fi
        fi
    fi

    if [ -n "$png" ]; then
        local signature
        signature=$(od -An -tx1 -N8 "$png" 2> /dev/null) || signature=""
        signature=${signature//[[:space:]]/}
        [ "$signature" = 89504e470d0a1a0a ] || problem "no PNG plot at $png (no PNG signature)"
    fi
}

# First install: a Standalone left under the old name, ~/.local/bin not on PATH.
mkdir -p "$bin_dir"
printf '#!/bin/sh\n' > "$bin_dir/Murel"
chmod 755 "$bin_dir/Murel"
echo "install-check: ./install.sh with HOME=$home"
run_install "$work/first.log" "$PATH"
# The build install.sh made, for what it should have installed.
load_facts "$root/build" || fail "cannot use the build in $root/build that ./install.sh made"
check_artefacts "$work/first.log"
[ ! -e "$bin_dir/Murel" ] || problem "the old Standalone $bin_dir/Murel is still there"
grep -qF "Removed $bin_dir/Murel" "$work/first.log" || problem "install.sh does not say it removed the old $bin_dir/Murel"
grep -qxF "    $advice" "$work/first.log" || problem "install.sh does not print the PATH advice ($advice) with $bin_dir off PATH"

# Again over the first, now with ~/.local/bin on PATH: no advice, nothing to remove.
echo "install-check: ./install.sh again, with $bin_dir on PATH"
run_install "$work/second.log" "$bin_dir:$PATH"
check_artefacts "$work/second.log"
! grep -qF "$advice" "$work/second.log" || problem "install.sh gives the PATH advice with $bin_dir on PATH"
! grep -qF "Removed " "$work/second.log" || problem "install.sh says it removed an old Standalone when there was none"

if [ ${#problems[@]} -gt 0 ]; then
    echo >&2
    echo "install.sh said:" >&2
    tail -n 30 "$work/first.log" | sed 's/^/    /' >&2
    fail "${#problems[@]} problem(s) with what ./install.sh installed (see above)"
fi
echo "install-check: passed: ./install.sh installs and reports everything, in a fresh home"
