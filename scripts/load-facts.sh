# shellcheck shell=bash
# Sourced by the scripts that need to know about a build: reads the facts that
# CMake wrote into <build>/murel-facts.sh (version, LV2 URI, VST3 class ID,
# bundle paths), so that no script repeats them, and makes the bundle paths
# absolute and plain (the VST3 one ends in "/../.." as CMake writes it).
#
# Usage: load_facts BUILD_DIR   (returns non-zero with a message on stderr)

load_facts()
{
    local facts="$1/murel-facts.sh"
    if [ ! -f "$facts" ]; then
        echo "no $facts: configure and build first (scripts/build.sh)" >&2
        return 1
    fi
    # shellcheck source=/dev/null
    . "$facts"

    local name path
    for name in MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE; do
        path=${!name:-}
        if [ -z "$path" ]; then
            echo "$facts has no $name: this build makes no such bundle" >&2
            return 1
        fi
        if ! path=$(cd "$path" 2> /dev/null && pwd -P); then
            echo "no bundle at ${!name}: build first" >&2
            return 1
        fi
        printf -v "$name" '%s' "$path"
    done
}
