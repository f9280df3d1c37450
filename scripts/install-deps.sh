#!/usr/bin/env bash
# Installs the Debian packages Murel needs to build, test and run, and the
# further packages named on the command line (what one script needs besides).
#
# Usage: scripts/install-deps.sh [PACKAGE...]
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
$sudo apt-get update -q
# The downloaded .deb files are deleted once installed (as apt itself does):
# the packages a full build and test run needs come to gigabytes, and keeping
# a second copy of each in apt's cache can fill a small machine's disk.
$sudo apt-get install -y -q --no-install-recommends -o APT::Keep-Downloaded-Packages=false "${missing[@]}"
