#!/usr/bin/env bash
# Runs the VST3 SDK's validator (scripts/vst3-validator.sh) on a build's VST3
# bundle, once with its standard tests and once with the extensive ones (-e:
# every parameter swept, every bus arrangement, the state round trips), and
# fails on any failed test. A Windows build's bundle is validated by the
# validator built for Windows, under Wine.
#
# Each run's whole output is kept in BUILD_DIR/vst3-validator[-extensive].log;
# a failure prints the tests that failed.
#
# Usage: scripts/vst3-checks.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh

build_dir=${1:-build}
load_facts "$build_dir" MUREL_VST3_BUNDLE || fail "cannot use the build in $build_dir"
build_dir=$(cd "$build_dir" && pwd)

# The validator takes the bundle folder; the binary inside it says which
# platform it is for.
if compgen -G "$MUREL_VST3_BUNDLE/Contents/x86_64-win/*.vst3" > /dev/null; then
    platform=windows
    validator=$(scripts/vst3-validator.sh --windows) || fail "no validator for Windows"
    # shellcheck source=windows/wine-session.sh
    . scripts/windows/wine-session.sh
    start_wine_session "$build_dir/vst3-validator-wineprefix"
    bundle="Z:${MUREL_VST3_BUNDLE//\//\\}"
    run_validator() { "$wine" "$validator" "$@"; }
else
    platform=linux
    validator=$(scripts/vst3-validator.sh) || fail "no validator"
    bundle=$MUREL_VST3_BUNDLE
    run_validator() { "$validator" "$@"; }
fi

# validate LABEL LOG [OPTION...]: one run of the validator, its counts printed.
validate()
{
    local label=$1 log=$2 status=0 counts passed failed
    shift 2
    run_validator "$@" "$bundle" < /dev/null > "$log" 2>&1 || status=$?
    # Wine writes the program's lines with Windows line ends.
    counts=$(tr -d '\r' < "$log" | sed -n 's/^Result: \([0-9]*\) tests passed, \([0-9]*\) tests failed$/\1 \2/p' | tail -n 1)
    read -r passed failed <<< "${counts:-- -}"
    echo "vst3-checks: $label ($platform): ${passed} passed, ${failed} failed"
    if [ -z "$counts" ] || [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
        # Each test's name comes in brackets before its lines and its verdict.
        tr -d '\r' < "$log" | awk '/^\[[^]]*\]$/ && !/^\[(Succeeded|Failed)\]$/ { name = $0 } /^\[Failed\]$/ { print "  failed: " name }
            /^(Error|ERROR)/ { print "  " $0 }' >&2
        tail -n 20 "$log" >&2
        fail "the validator's $label tests on $MUREL_VST3_BUNDLE (exit status $status; all of it in $log)"
    fi
}

validate standard "$build_dir/vst3-validator.log"
validate extensive "$build_dir/vst3-validator-extensive.log" -e
