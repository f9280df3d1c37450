#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian
# finds no errors, it installs with apt-get, LV2 hosts list the plug-in from
# /usr/lib/lv2, the hosted tests pass against the installed VST3 and LV2
# (when BUILD_DIR holds them), murel-render runs from /usr/bin; then it purges
# the package and checks nothing is left.
# Installs and removes system-wide: run as root (CI) or with sudo.
#
# Usage: scripts/package-check.sh [BUILD_DIR]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=common.sh
. scripts/common.sh

build_dir=${1:-build-package}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

scripts/package.sh "$build_dir"
deb=$(ls "$build_dir"/murel_*.deb)
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

load_facts "$build_dir" || fail "cannot use the build in $build_dir"

scripts/install-deps.sh lintian
echo "package-check: lintian $(basename "$deb")"
lintian_log="$build_dir/lintian.log"
lintian --info "$deb" | tee "$lintian_log" || true
if grep -q '^E: ' "$lintian_log"; then
    fail "lintian reports errors (see $lintian_log)"
fi

installed=(/usr/lib/vst3/Murel.vst3 /usr/lib/lv2/Murel.lv2 /usr/lib/clap/Murel.clap /usr/bin/murel /usr/bin/murel-render)

$sudo apt-get install -y -q "$deb"
# Whatever happens below, do not leave the package on the machine.
trap '$sudo apt-get purge -y -q murel > /dev/null 2>&1 || true' EXIT

for path in "${installed[@]}"; do
    [ -e "$path" ] || fail "$path is not installed"
done

# The framework dlopen()s some libraries by name (the X11 family, for a window),
# which dpkg-shlibdeps cannot see: every library name the installed binaries
# hold must come from a package that Depends names, or the GUI may not start
# on a minimal desktop. libjack is the exception: the Standalone offers JACK
# only where it loads (by its versioned name, or the bare one a -dev package
# gives), so it must come from a package Recommends names, never Depends, and
# the package installs where JACK is absent.
fields()
{
    # shellcheck disable=SC2020 # either separator ends an item
    dpkg-query -W -f="\${$1}" murel | tr ',|' '\n\n' | sed 's/^ *//; s/[ :(].*//'
}
depends=$(fields Depends)
twice=$(printf '%s\n' "$depends" | sort | uniq -d | tr '\n' ' ')
[ -z "$twice" ] || fail "Depends names a package more than once: ${twice% }"
recommends=$(fields Recommends)
optional_libs=(libjack.so.0 libjack.so)

# The packages that hold a library name, as the dynamic linker finds it.
owners_of()
{
    local path
    for path in $(ldconfig -p | awk -v l="$1" '$1 == l { print $NF }'); do
        # With merged /usr, dpkg may know the file under the other of /lib and /usr/lib.
        (dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) | cut -d: -f1 \
            || true
    done
}

binaries=(/usr/bin/murel /usr/bin/murel-render /usr/lib/vst3/Murel.vst3/Contents/*/Murel.so /usr/lib/lv2/Murel.lv2/*.so
    /usr/lib/clap/Murel.clap)
names=$(strings -n 6 "${binaries[@]}" | grep -oE '^lib[A-Za-z0-9_+.-]*\.so(\.[0-9]+)*$' | sort -u)
undeclared=""
for lib in $names; do
    if printf '%s\n' "${optional_libs[@]}" | grep -qxF "$lib"; then
        continue
    fi
    owners=$(owners_of "$lib" | tr '\n' ' ')
    declared=no
    for owner in $owners; do
        if printf '%s\n' "$depends" | grep -qxF "$owner"; then
            declared=yes
        fi
    done
    [ -n "${owners// /}" ] || owners="no package has it"
    [ "$declared" = yes ] || undeclared="$undeclared $lib (${owners% })"
done
if [ -n "$undeclared" ]; then
    # What dpkg-shlibdeps makes of the installed binaries, to show why it left them out.
    (cd "$(mktemp -d)" && mkdir debian && touch debian/control \
        && dpkg-shlibdeps --ignore-missing-info -O "${binaries[@]}" 2>&1 | grep -v 'already be installed') >&2 || true
    fail "Depends misses the packages of libraries the binaries load:$undeclared"
fi
echo "package-check: Depends covers every library the binaries name"

printf '%s\n' "$names" | grep -qxF libjack.so.0 || fail "/usr/bin/murel names no libjack.so.0: built without JACK"
jack_recommended=no
for lib in "${optional_libs[@]}"; do
    for owner in $(owners_of "$lib"); do
        if printf '%s\n' "$depends" | grep -qxF "$owner"; then
            fail "Depends names $owner for $lib: the package would not install without JACK"
        fi
        if printf '%s\n' "$recommends" | grep -qxF "$owner"; then
            jack_recommended=yes
        fi
    done
done
[ "$jack_recommended" = yes ] || fail "Recommends names no package of libjack.so.0 (Recommends: ${recommends//$'\n'/ })"
echo "package-check: Recommends names the JACK library, Depends does not"

# LV2 hosts find it under its URI in the system folder.
if ! LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF "$MUREL_LV2_URI"; then
    fail "lv2ls does not list $MUREL_LV2_URI from /usr/lib/lv2"
fi
echo "package-check: lv2ls lists $MUREL_LV2_URI"

/usr/bin/murel-render --help > /dev/null || fail "/usr/bin/murel-render --help failed"
work=$(mktemp -d "${TMPDIR:-/tmp}/murel-package-check.XXXXXX")
trap '$sudo apt-get purge -y -q murel > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
/usr/bin/murel-render --quiet "$work/demo.flac" || fail "/usr/bin/murel-render cannot write FLAC"
echo "package-check: murel-render runs from /usr/bin"

# The hosted tests, pointed at the installed bundles: what a host meets in the
# system folders is what the build's own tests passed. They are built by
# ./run-tests.sh (CI's build/), not by the package build.
hosted=$(find "$build_dir/tests/formats/hosted" -type f -name MurelHostedTests -perm -u+x 2> /dev/null | head -n 1)
if [ -n "$hosted" ]; then
    log="$build_dir/hosted-installed.log"
    if MUREL_HOSTED_VST3=/usr/lib/vst3/Murel.vst3 MUREL_HOSTED_LV2_FOLDER=/usr/lib/lv2 \
        "$root/scripts/with-display.sh" "$hosted" --gtest_brief=1 \
        --gtest_filter='Formats/HostedIdentity.*:Formats/HostedAudio.*:Formats/HostedState.*:Formats/HostedThreads.*' \
        > "$log" 2>&1; then
        echo "package-check: the hosted tests pass against /usr/lib/vst3/Murel.vst3 and /usr/lib/lv2 (log: $log)"
    else
        tail -n 60 "$log" >&2
        fail "the hosted tests against the installed bundles (log: $log)"
    fi
else
    echo "package-check: hosted tests SKIPPED: $build_dir holds no MurelHostedTests (./run-tests.sh $build_dir builds it)"
fi

$sudo apt-get purge -y -q murel
for path in "${installed[@]}" /usr/share/doc/murel /usr/share/applications/murel.desktop; do
    [ ! -e "$path" ] || fail "$path is still there after purging the package"
done

echo "package-check: passed ($(basename "$deb"))"
