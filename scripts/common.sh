# shellcheck shell=bash
# Sourced by the scripts: the helpers several of them share.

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
