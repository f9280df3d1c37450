#!/usr/bin/env bash
# The built Murel.clap in a CLAP host this project did not write: qtractor's
# plug-in scanner, which opens the module as qtractor does and prints what it
# found on one line: "CLAP|name|audio in:out|MIDI in:out|parameters in:out|
# flags|path|index|id". Murel must show 2 audio inputs and outputs, its 3
# parameters, an editor (GUI) and a state (EXT).
#
# Usage: scripts/host-checks/clap.sh PATH/Murel.clap NAME
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=../common.sh
. scripts/common.sh
clap=$1
name=$2
[ -f "$clap" ] || fail "no CLAP at $clap (build first)"

scripts/install-deps.sh qtractor > /dev/null
scanner=$(dpkg -L qtractor | grep '/qtractor_plugin_scan$' | head -n 1)
[ -x "$scanner" ] || fail "qtractor has no qtractor_plugin_scan"

line=$(echo "CLAP:$clap" | timeout 60 scripts/with-display.sh "$scanner" 2> /dev/null | grep '^CLAP|' | head -n 1) \
    || fail "qtractor_plugin_scan found no CLAP plug-in in $clap"
IFS='|' read -r _ found_name audio _ params flags _ <<< "$line"
[ "$found_name" = "$name" ] || fail "qtractor names the plug-in '$found_name', not '$name': $line"
[ "$audio" = "2:2" ] || fail "qtractor sees audio $audio, not 2 in and 2 out: $line"
[ "${params%%:*}" = 3 ] || fail "qtractor sees ${params%%:*} parameters, not 3: $line"
for flag in GUI EXT; do
    [[ ",$flags," == *",$flag,"* ]] || fail "qtractor sees no $flag (editor / state): $line"
done
echo "clap: qtractor_plugin_scan: $line"
