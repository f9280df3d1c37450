# shellcheck shell=bash
# Sourced by each host check (scripts/host-checks/<host>.sh): the setup they
# share. A check run alone gets a work folder and HOME of its own; under
# scripts/host-checks.sh it joins the driver's (MUREL_HOST_CHECKS_WORK), so
# that one MUREL_HOST_CHECKS_KEEP=1 keeps every log and session together.
#
# After host_check_setup CHECK BUILD_DIR: the build's facts, uri, name,
# lv2_bundle, vst3_bundle, python, helpers and work are set, and HOME,
# LV2_PATH and VST3_PATH point at this build alone. A check that loads the
# plug-in first calls on_virtual_display; step, fail, read_lv2_parameters,
# read_presets and start_jack_server are at hand.

helpers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck disable=SC2034 # read by common.sh's fail
script_name=host-checks
# shellcheck source=common.sh
. "$helpers/../common.sh"

# The Turtle parser comes from Debian, so the helpers run on Debian's Python
# even where another python3 comes first on the PATH.
# shellcheck disable=SC2034 # for the checks
python=/usr/bin/python3

# What each check needs installed (a new check's packages go here too); the
# driver installs them all first.
declare -A host_check_packages=(
    [lilv]="lilv-utils python3 python3-rdflib"
    [jalv]="jalv jackd2 python3 python3-rdflib"
    [standalone-jack]="jackd2 python3"
    [ardour]="ardour python3 python3-rdflib"
)

# The driver's start, for the times in each step's line.
started=${MUREL_HOST_CHECKS_STARTED:-$(date +%s)}

step()
{
    echo "host-checks: [$(($(date +%s) - started))s] $*"
}

# Background programs stopped when the check ends (the JACK server, hosts).
pids=()

stop_background()
{
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    pids=()
}

own_work=0
host_check_cleanup()
{
    stop_background
    [ "$own_work" = 1 ] || return 0
    if [ "${MUREL_HOST_CHECKS_KEEP:-0}" = 1 ]; then
        echo "host-checks: logs and sessions kept in $work"
    else
        rm -rf "$work"
    fi
}

# read_build BUILD_DIR: the build's facts; every host needs both bundles, and
# the Standalone has its own check.
read_build()
{
    build_dir=$(cd "$1" && pwd) || fail "no build folder $1: configure and build first"
    load_facts "$build_dir" MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE MUREL_STANDALONE MUREL_VST3_PRESETS \
        || fail "cannot use the build in $build_dir"
    # shellcheck disable=SC2034 # for the checks
    uri=$MUREL_LV2_URI name=$MUREL_PRODUCT_NAME
    lv2_bundle=$MUREL_LV2_BUNDLE
    vst3_bundle=$MUREL_VST3_BUNDLE
    [ -f "$lv2_bundle/manifest.ttl" ] || fail "no LV2 bundle at $lv2_bundle (build first)"
}

# host_check_setup CHECK BUILD_DIR: reads the build, installs what CHECK
# needs, and prepares the work folder and the hosts' environment.
host_check_setup()
{
    local check=$1
    read_build "$2"
    # shellcheck disable=SC2086 # one argument per package
    "$helpers/../install-deps.sh" ${host_check_packages[$check]}

    if [ -n "${MUREL_HOST_CHECKS_WORK:-}" ]; then
        work=$MUREL_HOST_CHECKS_WORK
    else
        work=$(mktemp -d "${TMPDIR:-/tmp}/murel-host-checks.XXXXXX")
        own_work=1
    fi
    trap host_check_cleanup EXIT

    # Hosts look only at this build's bundles and keep their own settings
    # apart from the user's.
    export HOME="$work/home"
    mkdir -p "$HOME"
    export LV2_PATH VST3_PATH
    LV2_PATH=$(dirname "$lv2_bundle")
    VST3_PATH=$(dirname "$vst3_bundle")
}

# on_virtual_display SCRIPT ARGS...: runs SCRIPT (the calling check, or the
# driver) again with ARGS on a virtual display of its own, with a window
# manager (scripts/with-display.sh), unless it already runs on one. Every
# host that loads the plug-in needs it, headless or not: with no DISPLAY the
# framework opens ":0.0", which on a shared machine is whoever's server holds
# that number (a test's Xvfb: the host died with "X connection to :0.0
# broken" as it went away), and a DISPLAY may be one the user does not own.
on_virtual_display()
{
    [ "${MUREL_HOST_CHECKS_ON_DISPLAY:-0}" = 1 ] && return 0
    # xvfb, xauth and openbox are among the build's own packages.
    "$helpers/../install-deps.sh"
    export MUREL_HOST_CHECKS_STARTED=$started MUREL_HOST_CHECKS_ON_DISPLAY=1
    exec env -u DISPLAY "$helpers/../with-display.sh" "$@"
}

# The parameters as the bundle's own description gives them, into
# $work/parameters.txt: "<id> <minimum> <maximum> <default>" a line.
read_lv2_parameters()
{
    "$python" "$helpers/lv2-parameters.py" "$lv2_bundle" "$uri" > "$work/parameters.txt" \
        || fail "the LV2 bundle does not describe $uri as expected"
}

# The factory presets: preset_names by label, and csv_header, the columns of
# resources/presets.csv.
read_presets()
{
    local preset_name
    preset_names=()
    while IFS=, read -r preset_name _; do
        preset_names+=("$preset_name")
    done < <(tail -n +2 resources/presets.csv)
    # shellcheck disable=SC2034 # for the checks
    IFS=, read -r -a csv_header < resources/presets.csv
}

# A dummy JACK server of this check's own, stopped when the check ends.
start_jack_server()
{
    export JACK_NO_AUDIO_RESERVATION=1
    export JACK_DEFAULT_SERVER="murel-checks-$$"
    jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start: $(cat "$work/jackd.log")"
}
