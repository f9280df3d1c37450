#!/usr/bin/env bash
# Loads the built plug-in into real hosts that this project did not write:
# lilv's lv2ls/lv2info, jalv on a dummy JACK server, and Ardour (headless,
# scripted in Lua) for both LV2 and VST3; runs the built Standalone on a
# dummy JACK server; and scans the CLAP with qtractor's plug-in scanner.
# Exits non-zero on the first failure.
# Each host's check is a script of its own in scripts/host-checks/, which runs
# alone on a build folder too (scripts/host-checks/jalv.sh build); their
# shared setup is scripts/host-checks/common.sh, and the Lua and Python they
# run live beside them.
#
# Usage: scripts/host-checks.sh [BUILD_DIR]   (default: build)
#   MUREL_HOST_CHECKS_ARDOUR=0  skips Ardour (a large package)
#   MUREL_HOST_CHECKS_KEEP=1    keeps the logs and sessions
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=host-checks/common.sh
. scripts/host-checks/common.sh
# One virtual display for all of them.
on_virtual_display "$PWD/scripts/host-checks.sh" "$@"

read_build "${1:-build}"

# In this order; a further host's check is scripts/host-checks/<name>.sh,
# with its packages in common.sh's host_check_packages, named here.
checks=(lilv jalv standalone-jack)
[ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ] && checks+=(ardour)

step "installing the hosts"
packages=()
for check in "${checks[@]}"; do
    # shellcheck disable=SC2206 # one word per package
    packages+=(${host_check_packages[$check]})
done
scripts/install-deps.sh "${packages[@]}"

# One work folder, and one HOME, for every check.
work=$(mktemp -d "${TMPDIR:-/tmp}/murel-host-checks.XXXXXX")
# shellcheck disable=SC2034 # read by host_check_cleanup
own_work=1
trap host_check_cleanup EXIT
export MUREL_HOST_CHECKS_WORK=$work MUREL_HOST_CHECKS_STARTED=$started

for check in "${checks[@]}"; do
    "scripts/host-checks/$check.sh" "$build_dir"
done
[ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ] || step "Ardour: skipped (MUREL_HOST_CHECKS_ARDOUR=0)"

# The CLAP, where the build has one, in qtractor's plug-in scanner.
if [ -n "${MUREL_CLAP:-}" ]; then
    step "qtractor_plugin_scan: the CLAP"
    scripts/host-checks/clap.sh "$MUREL_CLAP" "$name"
fi

step "all host checks passed in $(($(date +%s) - started))s"
