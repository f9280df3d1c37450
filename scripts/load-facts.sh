# shellcheck shell=bash
# Sourced by the scripts that need to know about a build: reads the facts that
# CMake wrote into <build>/murel-facts.sh (the product and its maker, the
# version, the LV2 URI, the VST3 class ID, where the build puts what it
# makes), so that no script repeats them.
#
# A build names only what it makes: MUREL_VST3_BUNDLE, MUREL_LV2_BUNDLE and
# MUREL_STANDALONE (and MUREL_CLAP, the module) for the formats this platform
# has, MUREL_RENDER when the
# tools are on. A caller names the facts it cannot do without.
#
# Usage: read_facts BUILD_DIR [NAME...]
#   the facts as written at configure time (nothing need be built yet); each
#   NAME must be among them
# Usage: load_facts BUILD_DIR [NAME...]
#   read_facts, and every format the facts name must be built: the bundle
#   paths and the Standalone's come back absolute and plain (the VST3 one
#   ends in "/../.." as CMake writes it). Whether MUREL_RENDER is built is
#   the caller's to check: some builds leave it out of what they build.
# Both return non-zero with a message on stderr.

read_facts()
{
    local facts="$1/murel-facts.sh" name
    shift
    if [ ! -f "$facts" ]; then
        echo "no $facts: configure and build first (scripts/build.sh)" >&2
        return 1
    fi
    # What the file does not name must not come from the caller's environment.
    unset MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE MUREL_STANDALONE MUREL_CLAP MUREL_RENDER
    # shellcheck source=/dev/null
    . "$facts"

    for name in "$@"; do
        if [ -z "${!name:-}" ]; then
            echo "$facts has no $name: this build does not make it" >&2
            return 1
        fi
    done
}

load_facts()
{
    read_facts "$@" || return 1

    local name path
    for name in MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE; do
        [ -n "${!name:-}" ] || continue
        if ! path=$(cd "${!name}" 2> /dev/null && pwd -P); then
            echo "no bundle at ${!name}: build first" >&2
            return 1
        fi
        # Configuring alone makes the bundle's folders, empty.
        if [ -z "$(find "$path" -type f -print -quit)" ]; then
            echo "the bundle $path holds no files: build first" >&2
            return 1
        fi
        printf -v "$name" '%s' "$path"
    done

    for name in MUREL_STANDALONE MUREL_CLAP; do
        [ -n "${!name:-}" ] || continue
        if [ ! -f "${!name}" ] || ! path=$(cd "$(dirname "${!name}")" && pwd -P); then
            echo "no ${name#MUREL_} at ${!name}: build first" >&2
            return 1
        fi
        printf -v "$name" '%s' "$path/$(basename "${!name}")"
    done
}
