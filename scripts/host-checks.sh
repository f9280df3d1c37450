#!/usr/bin/env bash
# Loads the built plug-in into real hosts that this project did not write:
# lilv's lv2ls/lv2info, jalv on a dummy JACK server, and Ardour (headless,
# scripted in Lua) for both LV2 and VST3; runs the built Standalone on that
# JACK server; and scans the CLAP with qtractor's plug-in scanner. Exits
# non-zero on the first failure.
# The Lua, Python and shell it runs live in scripts/host-checks/.
#
# Usage: scripts/host-checks.sh [BUILD_DIR]   (default: build)
#   MUREL_HOST_CHECKS_ARDOUR=0  skips Ardour (a large package)
#   MUREL_HOST_CHECKS_KEEP=1    keeps the logs and sessions
set -euo pipefail
cd "$(dirname "$0")/.."
helpers=$(pwd)/scripts/host-checks
# shellcheck source=common.sh
. scripts/common.sh
started=$(date +%s)

step()
{
    echo "host-checks: [$(($(date +%s) - started))s] $*"
}

build_dir=$(cd "${1:-build}" && pwd) || fail "no build folder ${1:-build}: configure and build first"
# Every host below needs both bundles, and the Standalone has its own check.
load_facts "$build_dir" MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE MUREL_STANDALONE MUREL_VST3_PRESETS \
    || fail "cannot use the build in $build_dir"
uri=$MUREL_LV2_URI
name=$MUREL_PRODUCT_NAME
lv2_bundle=$MUREL_LV2_BUNDLE
vst3_bundle=$MUREL_VST3_BUNDLE
[ -f "$lv2_bundle/manifest.ttl" ] || fail "no LV2 bundle at $lv2_bundle (build first)"

#-------------------------------------------------------------------------------
step "installing the hosts"
packages=(lilv-utils jalv jackd2 python3 python3-rdflib)
[ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ] && packages+=(ardour)
scripts/install-deps.sh "${packages[@]}"

# The Turtle parser comes from Debian, so the helpers run on Debian's Python
# even where another python3 comes first on the PATH.
python=/usr/bin/python3

work=$(mktemp -d "${TMPDIR:-/tmp}/murel-host-checks.XXXXXX")
pids=()

stop_background()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    pids=()
}

cleanup()
{
    stop_background
    if [ "${MUREL_HOST_CHECKS_KEEP:-0}" = 1 ]; then
        echo "host-checks: logs and sessions kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# Hosts look only at this build's bundles and keep their own settings apart
# from the user's.
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH
export VST3_PATH
LV2_PATH=$(dirname "$lv2_bundle")
VST3_PATH=$(dirname "$vst3_bundle")

#-------------------------------------------------------------------------------
step "lilv: the bundle lists the plug-in under its URI"
# The bundle's own description also gives the parameters' ranges and
# defaults, which the checks below need: "<id> <minimum> <maximum> <default>"
# a line.
"$python" "$helpers/lv2-parameters.py" "$lv2_bundle" "$uri" > "$work/parameters.txt" \
    || fail "the LV2 bundle does not describe $uri as expected"

lv2ls > "$work/lv2ls.txt" || fail "lv2ls failed"
grep -qx "$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri: $(cat "$work/lv2ls.txt")"

lv2info "$uri" > "$work/lv2info.txt" 2>&1 || fail "lv2info failed: $(cat "$work/lv2info.txt")"

# The factory presets, by label, as lilv lists them for the plug-in.
preset_names=()
while IFS=, read -r preset_name _; do
    preset_names+=("$preset_name")
done < <(tail -n +2 resources/presets.csv)
for preset_name in "${preset_names[@]}"; do
    grep -Eq "^[[:space:]]*$preset_name$" "$work/lv2info.txt" || fail "lv2info lists no preset $preset_name"
done
grep -Eq "^[[:space:]]*Name:[[:space:]]*$name$" "$work/lv2info.txt" || fail "lv2info shows no name $name"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    grep -Eq "Symbol:[[:space:]]*$port$" "$work/lv2info.txt" || fail "lv2info shows no port $port"
done

#-------------------------------------------------------------------------------
step "jalv: runs on a dummy JACK server with a click going through it, and shows the parameters' values"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="murel-checks-$$"
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start: $(cat "$work/jackd.log")"

# The console front end reads commands from stdin: keep it open and idle.
mkfifo "$work/jalv.in"
exec 7<> "$work/jalv.in"
jalv -x -n murel-jalv "$uri" <&7 > "$work/jalv.out" 2> "$work/jalv.err" &
jalv_pid=$!
pids+=("$jalv_pid")

for _ in $(seq 50); do
    jack_lsp 2> /dev/null | grep -q "^murel-jalv:audio_out_2$" && break
    kill -0 "$jalv_pid" 2> /dev/null || fail "jalv quit early: $(cat "$work/jalv.out" "$work/jalv.err")"
    sleep 0.1
done
jack_lsp 2> /dev/null | grep -q "^murel-jalv:audio_out_2$" || fail "jalv registered no ports"

jack_metro -n murel-metro -b 240 -f 440 -A 0.8 -D 100 > "$work/metro.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    jack_lsp 2> /dev/null | grep -q "^murel-metro:" && break
    sleep 0.1
done
metro_port=$(jack_lsp 2> /dev/null | grep "^murel-metro:" | head -n 1)
[ -n "$metro_port" ] || fail "jack_metro did not start: $(cat "$work/metro.log")"
jack_connect "$metro_port" murel-jalv:audio_in_1
jack_connect "$metro_port" murel-jalv:audio_in_2

jack_rec -f "$work/jalv-out.wav" -d 3 -b 32 murel-jalv:audio_out_1 murel-jalv:audio_out_2 > "$work/rec.log" 2>&1 \
    || fail "jack_rec failed: $(cat "$work/rec.log")"

# jalv's own list of the plug-in's presets, and the parameters' values as it
# shows them: after the start, after setting one, after choosing a preset
# (its output reaches the file when it exits).
IFS=, read -r -a csv_header < resources/presets.csv
IFS=, read -r -a first_preset < <(sed -n 2p resources/presets.csv)
first_preset_uri=$("$python" "$helpers/lv2-parameters.py" "$lv2_bundle" "$uri" --preset "${first_preset[0]}") \
    || fail "the LV2 bundle has no preset ${first_preset[0]}"
for command in presets controls "set frontier -24" controls "preset $first_preset_uri" controls; do
    echo "$command" >&7
    sleep 0.3
done

kill -INT "$jalv_pid"
jalv_status=0
wait "$jalv_pid" || jalv_status=$?
exec 7>&-

# jalv handles SIGINT itself and leaves with status 0; anything else (a crash,
# a hang killed later, an error exit) is a failure.
[ "$jalv_status" -eq 0 ] || fail "jalv exited with status $jalv_status: $(cat "$work/jalv.err")"
grep -q "Exiting" "$work/jalv.out" "$work/jalv.err" || fail "jalv did not shut down cleanly"
if grep -Eiq "error|fail|could not|cannot" "$work/jalv.out" "$work/jalv.err"; then
    fail "jalv reported a problem: $(cat "$work/jalv.out" "$work/jalv.err")"
fi

"$python" "$helpers/click-peak.py" "$work/jalv-out.wav" || fail "no click came through jalv"

for preset_name in "${preset_names[@]}"; do
    grep -qF "($preset_name)" "$work/jalv.out" || fail "jalv's presets command does not list $preset_name: $(cat "$work/jalv.out")"
done

# Every value jalv printed, in order, "<symbol> <value>" a line: at the start
# and at each "controls", one line a parameter.
shown=$(grep -Eo '[a-z_]+ = -?[0-9.]+' "$work/jalv.out" | awk '{ print $1, $3 }')
parameter_count=$(wc -l < "$work/parameters.txt")

# expect_shown LISTING WHEN ID=VALUE...: jalv showed each value in LISTING.
expect_shown()
{
    local listing=$1 when=$2 pair id want got
    shift 2
    for pair in "$@"; do
        id=${pair%%=*} want=${pair#*=}
        got=$(awk -v id="$id" '$1 == id { print $2; exit }' <<< "$listing")
        awk -v a="${got:-nan}" -v b="$want" 'BEGIN { exit !(a - b < 0.001 && b - a < 0.001) }' \
            || fail "jalv shows $id = ${got:-nothing} $when, not $want: $(cat "$work/jalv.out")"
    done
}

defaults=()
while read -r id _ _ default; do
    defaults+=("$id=$default")
done < "$work/parameters.txt"
expect_shown "$(head -n "$parameter_count" <<< "$shown")" "at the start" "${defaults[@]}"
grep -qx "frontier -24.000000" <<< "$shown" || fail "jalv never showed frontier at -24 after setting it: $(cat "$work/jalv.out")"
# The preset's values: its row's entries in the parameters' columns.
preset_values=()
for column in "${!csv_header[@]}"; do
    if grep -q "^${csv_header[$column]} " "$work/parameters.txt"; then
        preset_values+=("${csv_header[$column]}=${first_preset[$column]}")
    fi
done
[ "${#preset_values[@]}" -eq "$parameter_count" ] || fail "resources/presets.csv has no column for every parameter"
expect_shown "$(tail -n "$parameter_count" <<< "$shown")" "after choosing ${first_preset[0]}" "${preset_values[@]}"
echo "host-checks: jalv showed the defaults, a value set and ${first_preset[0]}'s values"

#-------------------------------------------------------------------------------
step "Standalone: on the dummy JACK server, its ports appear and a tone comes back gated"
standalone=$MUREL_STANDALONE
[ -x "$standalone" ] || fail "the Standalone at $standalone is not a program"
scripts/with-display.sh "$helpers/standalone-jack.sh" "$standalone" "$work"

stop_background
unset JACK_DEFAULT_SERVER

#-------------------------------------------------------------------------------
# Ardour, headless on its dummy backend. Each format goes through two
# ardour7-lua processes, so that the reopen is a real one and not a reload in
# memory; between them the plug-in's saved state is edited to a design and a
# width that only a restore from the session can bring back.

# The parameters as the Lua takes them ("<id>=<min>:<max>:<default> ..."), and
# a setting that closes the gate on Ardour's sines: the threshold and the
# curve at their top, a moderate dissolve.
declare -A high
ranges=""
while read -r id low top default; do
    ranges+="$id=$low:$top:$default "
    high[$id]=$top
done < "$work/parameters.txt"
for id in frontier deviance dissolve; do
    [ -n "${high[$id]:-}" ] || fail "the LV2 bundle has no parameter $id: $(cat "$work/parameters.txt")"
done
closed_dissolve=1.5
closed="frontier=${high[frontier]} deviance=${high[deviance]} dissolve=$closed_dissolve"
edited="designMode=Dark windowWidth=345"

ardour_check()
{
    local format=$1 plugin_id=$2
    local session="$work/ardour-$format" log

    step "Ardour: $format on a track, at its defaults, set, rolled, saved and reopened with the values set"
    for phase in create reopen; do
        if [ "$phase" = reopen ]; then
            # shellcheck disable=SC2086 # one argument per assignment
            "$python" "$helpers/session-state.py" set "$session" $edited \
                || fail "cannot find the $format plug-in state in the saved session"
        fi
        log="$work/ardour-$format-$phase.log"
        timeout 180 ardour7-lua "$helpers/ardour-session.lua" phase="$phase" format="$format" \
            plugin="$plugin_id" name="$name" session="$session" ranges="$ranges" closed="$closed" \
            > "$log" 2>&1 || true
        grep -E "defaults|open gate|closed gate|reopened|CHECK FAILED" "$log" || true
        grep -q "ARDOUR CHECK DONE" "$log" || fail "Ardour $format $phase: $(grep -v '^\[' "$log" | tail -n 20)"
    done

    local state
    state=$("$python" "$helpers/session-state.py" show "$session") || fail "no $format plug-in state after reopening"
    echo "host-checks: $format state after reopening: $state"
    for expected in $edited $closed; do
        grep -qw -- "$expected" <<< "$state" || fail "Ardour $format did not keep $expected"
    done
}

# ardour_preset_check FORMAT PLUGIN_ID: a factory preset loaded on a fresh
# instance, as a user picks it from the plug-in's presets: Ardour shows its
# values, and the session saved after it keeps its design. A plug-in that
# leaves the host waiting inside the load shows as a timeout, not a hang.
preset_limit=60
ardour_preset_check()
{
    local format=$1 plugin_id=$2
    local session="$work/ardour-$format-preset" log="$work/ardour-$format-preset.log" status=0

    step "Ardour: $format loads the factory preset $preset_check_name and shows its values (within ${preset_limit}s)"
    timeout "$preset_limit" ardour7-lua "$helpers/ardour-session.lua" phase=preset format="$format" \
        plugin="$plugin_id" name="$name" session="$session" ranges="$ranges" closed="$closed" \
        preset="$preset_check_name" values="$preset_check_values" > "$log" 2>&1 || status=$?
    grep -E "loading preset|shows:|CHECK FAILED" "$log" || true
    [ "$status" -ne 124 ] || fail "Ardour $format hung loading the preset $preset_check_name (stopped after ${preset_limit}s)"
    grep -q "ARDOUR CHECK DONE" "$log" || fail "Ardour $format preset: $(grep -v '^\[' "$log" | tail -n 20)"

    local state
    state=$("$python" "$helpers/session-state.py" show "$session") || fail "no $format plug-in state after the preset"
    grep -qw -- "designMode=$preset_check_design" <<< "$state" \
        || fail "Ardour $format did not keep $preset_check_name's design $preset_check_design: $state"
}

# A dark preset whose values all differ from the open setting the check sets
# first: its row in resources/presets.csv.
preset_check_name="Dark Pluck"
IFS=, read -r -a preset_check_row < <(grep "^$preset_check_name," resources/presets.csv)
[ "${#preset_check_row[@]}" -gt 0 ] || fail "resources/presets.csv has no preset $preset_check_name"
preset_check_values=""
preset_check_design=""
for column in "${!csv_header[@]}"; do
    if [ -n "${high[${csv_header[$column]}]:-}" ]; then
        preset_check_values+="${csv_header[$column]}=${preset_check_row[$column]} "
    elif [ "${csv_header[$column]}" = design ]; then
        preset_check_design=${preset_check_row[$column]}
    fi
done
[ -n "$preset_check_design" ] || fail "resources/presets.csv has no design column"

if [ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ]; then
    # Ardour looks for a VST3's presets where the plug-in's maker and name say.
    mkdir -p "$HOME/.vst3/presets/$MUREL_VST3_PRESETS_SUBFOLDER"
    cp "$MUREL_VST3_PRESETS"/*.vstpreset "$HOME/.vst3/presets/$MUREL_VST3_PRESETS_SUBFOLDER/"

    # Ardour finds VST3 bundles only through its own scanner's cache and its
    # configured search path, so both are prepared here.
    ardour_libs=/usr/lib/ardour7
    mkdir -p "$HOME/.config/ardour7"
    cat > "$HOME/.config/ardour7/config" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$VST3_PATH"/>
  </Config>
</Ardour>
XML
    LD_LIBRARY_PATH="$ardour_libs" timeout 120 "$ardour_libs/ardour-vst3-scanner" -q -f "$vst3_bundle" \
        > "$work/vst3-scan.log" 2>&1 || fail "Ardour's VST3 scanner rejected the bundle: $(cat "$work/vst3-scan.log")"

    ardour_check LV2 "$uri"

    # The state Ardour saved for the LV2, as murel-render takes it: the newest
    # state.ttl in the session, read with the values it was saved with.
    # Only when the tools are on and the renderer is built.
    render=${MUREL_RENDER:-}
    if [ -n "$render" ] && [ -x "$render" ]; then
        step "murel-render: renders with the state Ardour saved"
        state_ttl=$(find "$work/ardour-LV2" -name state.ttl -path '*plugins*' | sort -V | tail -n 1)
        [ -n "$state_ttl" ] || fail "Ardour saved no LV2 state.ttl in $work/ardour-LV2"
        expected=$(printf 'frontier %.1f dB, deviance %.1f, dissolve %.1f s, dark design' \
            "${high[frontier]}" "${high[deviance]}" "$closed_dissolve")
        rendered=$("$render" --state "$state_ttl" "$work/from-ardour.wav" 2>&1) \
            || fail "murel-render refused Ardour's state $state_ttl: $rendered"
        grep -qF "$expected" <<< "$rendered" || fail "murel-render did not take Ardour's values ($expected): $rendered"
        echo "host-checks: $rendered"
    fi
    ardour_check VST3 "$MUREL_VST3_ID"
    ardour_preset_check LV2 "$uri"
    ardour_preset_check VST3 "$MUREL_VST3_ID"
else
    step "Ardour: skipped (MUREL_HOST_CHECKS_ARDOUR=0)"
fi

# The CLAP, where the build has one, in qtractor's plug-in scanner.
if [ -n "${MUREL_CLAP:-}" ]; then
    step "qtractor_plugin_scan: the CLAP"
    scripts/host-checks/clap.sh "$MUREL_CLAP" "$name"
fi

step "all host checks passed in $(($(date +%s) - started))s"
