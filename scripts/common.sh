# shellcheck shell=bash
# Sourced by the scripts: the helpers several of them share.

# The build's facts: read_facts and load_facts.
# shellcheck source=load-facts.sh
. "$(dirname "${BASH_SOURCE[0]}")/load-facts.sh"

# build_jobs: how many compile jobs a build runs. CMAKE_BUILD_PARALLEL_LEVEL
# when the user has set it (CMake's own variable, so one setting limits every
# build), else one per core.
build_jobs()
{
    if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
        echo "$CMAKE_BUILD_PARALLEL_LEVEL"
    else
        nproc 2> /dev/null || echo 2
    fi
}

# take_build_dir DEFAULT "$@": sets build_dir to the first argument unless it
# starts with '-' (then it is a CMake argument and build_dir is DEFAULT), and
# build_args to the arguments that remain.
# shellcheck disable=SC2034 # build_dir and build_args are for the caller
take_build_dir()
{
    build_dir=$1
    shift
    if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
        build_dir=$1
        shift
    fi
    build_args=("$@")
}

# configure_build CMAKE_ARGS...: "cmake CMAKE_ARGS..." (-S . -B DIR and the
# rest), generating a new build folder for Ninja when it is there. Make's top
# level builds the targets one command names one after another, each waiting
# on the last, so a single long unit leaves the other cores idle; Ninja builds
# them side by side. A folder already configured keeps its own generator
# (CMake reads CMAKE_GENERATOR only for a new one). Ninja is looked for at
# each call: on a fresh machine it arrives with install-deps.sh, after this
# file is read.
configure_build()
{
    if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja > /dev/null; then
        CMAKE_GENERATOR=Ninja cmake "$@"
    else
        cmake "$@"
    fi
}

# fail MESSAGE...: says what failed, under the running script's name
# ("host-checks: FAIL: ..."), and exits.
fail()
{
    echo "$(basename "$0" .sh): FAIL: $*" >&2
    exit 1
}
