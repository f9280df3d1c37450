#!/usr/bin/env bash
# jalv on a dummy JACK server: a click goes through the plug-in, and the
# console front end shows the parameters' defaults, a value set and a factory
# preset's values, and lists the presets.
#
# Usage: scripts/host-checks/jalv.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=host-checks/common.sh
. scripts/host-checks/common.sh
on_virtual_display "$helpers/jalv.sh" "$@"
host_check_setup jalv "${1:-build}"

step "jalv: runs on a dummy JACK server with a click going through it, and shows the parameters' values"
start_jack_server
read_lv2_parameters
read_presets

# The console front end reads commands from stdin: keep it open and idle.
rm -f "$work/jalv.in"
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
IFS=, read -r -a first_preset < <(sed -n 2p resources/presets.csv)
first_preset_uri=$("$python" "$helpers/lv2-parameters.py" "$lv2_bundle" "$uri" --preset "${first_preset[0]}") \
    || fail "the LV2 bundle has no preset ${first_preset[0]}"
for command in presets controls "set frontier -24" controls "preset $first_preset_uri" controls; do
    echo "$command" >&7
    sleep 0.3
done

kill -INT "$jalv_pid" 2> /dev/null || fail "jalv quit before its commands were done: $(cat "$work/jalv.out" "$work/jalv.err")"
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
