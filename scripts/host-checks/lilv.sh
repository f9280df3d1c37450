#!/usr/bin/env bash
# lilv's lv2ls and lv2info: the bundle lists the plug-in under its URI, with
# its name, its audio ports and the factory presets by label.
#
# Usage: scripts/host-checks/lilv.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=host-checks/common.sh
. scripts/host-checks/common.sh
host_check_setup lilv "${1:-build}"

step "lilv: the bundle lists the plug-in under its URI"
# The bundle's own description also gives the parameters' ranges and
# defaults, which the other checks need.
read_lv2_parameters

lv2ls > "$work/lv2ls.txt" || fail "lv2ls failed"
grep -qx "$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri: $(cat "$work/lv2ls.txt")"

lv2info "$uri" > "$work/lv2info.txt" 2>&1 || fail "lv2info failed: $(cat "$work/lv2info.txt")"

# The factory presets, by label, as lilv lists them for the plug-in.
read_presets
for preset_name in "${preset_names[@]}"; do
    grep -Eq "^[[:space:]]*$preset_name$" "$work/lv2info.txt" || fail "lv2info lists no preset $preset_name"
done
grep -Eq "^[[:space:]]*Name:[[:space:]]*$name$" "$work/lv2info.txt" || fail "lv2info shows no name $name"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    grep -Eq "Symbol:[[:space:]]*$port$" "$work/lv2info.txt" || fail "lv2info shows no port $port"
done
