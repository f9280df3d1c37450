#!/usr/bin/env bash
# Installs the Debian packages Murel needs to build, test and run, and the
# further packages named on the command line (what one script needs besides).
#
# Usage: scripts/install-deps.sh [PACKAGE...]
#   MUREL_APT_LOCK_TIMEOUT  seconds to wait for a busy package lock (600)
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    patch
    file
    juce-modules-source
    libgtest-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libexpat1-dev
    libsord-dev
    libflac-dev libvorbis-dev
    ladspa-sdk
    xvfb xauth openbox lilv-utils
    xsettingsd x11-xserver-utils
    python3-rdflib
    liblilv-dev lv2-dev sordi
    clang libclang-rt-14-dev
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo > /dev/null; then
        sudo="sudo"
    else
        echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg (an unattended upgrade, a second build's install) may
# hold the package lock: wait for it rather than fail at once.
lock_timeout=${MUREL_APT_LOCK_TIMEOUT:-600}
lock_wait=(-o "DPkg::Lock::Timeout=$lock_timeout")
# The update takes the package lists' lock, which that option does not cover
# (apt 2.6 fails at once on it): retry while another update holds it.
deadline=$(($(date +%s) + lock_timeout))
until output=$($sudo apt-get "${lock_wait[@]}" update -q 2>&1); do
    if ! grep -q "Could not get lock" <<< "$output" || [ "$(date +%s)" -ge "$deadline" ]; then
        echo "$output" >&2
        exit 1
    fi
    echo "install-deps: waiting for another apt-get update to finish"
    sleep 2
done
echo "$output"
# The downloaded .deb files are deleted once installed (as apt itself does):
# the packages a full build and test run needs come to gigabytes, and keeping
# a second copy of each in apt's cache can fill a small machine's disk.
$sudo apt-get "${lock_wait[@]}" install -y -q --no-install-recommends -o APT::Keep-Downloaded-Packages=false "${missing[@]}"
