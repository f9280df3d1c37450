#!/usr/bin/env bash
# Validates the built VST3 and LV2 bundles with pluginval at its highest
# strictness, in process, editor tests included (on a virtual display with a
# window manager when there is none). Fails on any failure or warning.
#
# Usage: scripts/pluginval.sh [BUILD_DIR]   (default: build)
# pluginval is looked for at ../shared/tools/pluginval/pluginval beside the
# checkout, or at $PLUGINVAL.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=$(cd "${1:-build}" && pwd)
pluginval=${PLUGINVAL:-../shared/tools/pluginval/pluginval}

if [ ! -x "$pluginval" ]; then
    echo "pluginval: SKIPPED: no pluginval at $pluginval (set PLUGINVAL to its path)"
    exit 0
fi
pluginval=$(cd "$(dirname "$pluginval")" && pwd)/$(basename "$pluginval")

# shellcheck source=scripts/load-facts.sh
. scripts/load-facts.sh
load_facts "$build_dir" || { echo "pluginval: FAIL: cannot use the build in $build_dir" >&2; exit 1; }
bundles=("$MUREL_VST3_BUNDLE" "$MUREL_LV2_BUNDLE")

# The plug-in reads and writes its settings under HOME: start from none, as on
# a fresh machine, and leave the user's alone.
work=$(mktemp -d "${TMPDIR:-/tmp}/murel-pluginval.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

status=0
for bundle in "${bundles[@]}"; do
    name=$(basename "$bundle")
    log="$build_dir/pluginval-$name.log"
    started=$(date +%s)
    echo "pluginval: $name ..."

    if "$root/scripts/with-display.sh" "$pluginval" --strictness-level 10 --validate-in-process \
        --timeout-ms 300000 --validate "$bundle" > "$log" 2>&1 \
        && tail -n 1 "$log" | grep -qx "SUCCESS" && ! grep -qE '!!! |\*\*\* FAILED' "$log"; then
        echo "pluginval: $name passed in $(($(date +%s) - started)) s (log: $log)"
    else
        # Failures and warnings start with "!!!" or "***"; show them in their test.
        grep -n -B8 -A4 -E '!!! |\*\*\* FAILED' "$log" | head -n 120 >&2 || tail -n 60 "$log" >&2
        echo "pluginval: FAIL: $name after $(($(date +%s) - started)) s (log: $log)" >&2
        status=1
    fi
done

exit $status
