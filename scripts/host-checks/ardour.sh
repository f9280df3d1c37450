#!/usr/bin/env bash
# Ardour 7, headless and scripted in Lua (ardour-session.lua), for the LV2 and
# the VST3: on a track at its defaults, set, rolled, saved and reopened with
# the values kept; murel-render takes the LV2 state Ardour saved; and a
# factory preset loaded without a hang, its values shown.
#
# Usage: scripts/host-checks/ardour.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=host-checks/common.sh
. scripts/host-checks/common.sh
on_virtual_display "$helpers/ardour.sh" "$@"
host_check_setup ardour "${1:-build}"

# Ardour, headless on its dummy backend. Each format goes through two
# ardour7-lua processes, so that the reopen is a real one and not a reload in
# memory; between them the plug-in's saved state is edited to a design and a
# width that only a restore from the session can bring back.

# The parameters as the Lua takes them ("<id>=<min>:<max>:<default> ..."), and
# a setting that closes the gate on Ardour's sines: the threshold and the
# curve at their top, a moderate dissolve.
read_lv2_parameters
read_presets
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
