#!/usr/bin/env bash
# Runs the unit test suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# and again under ThreadSanitizer. Usage: scripts/sanitize.sh [asan|tsan]...
#
# Each build holds only the programs it runs (targets, below), configured with
# MUREL_SANITIZERS: cmake/MurelSanitizers.cmake gives every target the
# sanitizer's flags and says how much of the framework each one instruments.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)
jobs=$(build_jobs)

# The test programs each sanitizer builds, and how they run (from the checkout,
# the build folder as $1). A further test program goes in both.
# The raw hosts load the built VST3 and LV2 (made with the same sanitizer),
# so the framework's wrappers run instrumented under hosts that break the rules.
targets=(MurelTests MurelRawVst3Tests MurelRawLv2Tests MurelRawClapTests)
# What they load that no program links: the LV2 bundle's presets (the raw LV2
# host applies them), written by a build step of their own.
loaded=(MurelPresets)
run_programs()
{
    local dir=$1 home
    shift
    # The hour-long soak is shortened: the sanitizers slow everything down many times.
    MUREL_SOAK_SECONDS=${MUREL_SOAK_SECONDS:-120} run_tests "$dir/tests/MurelTests" --gtest_filter="$filter" --gtest_brief=1
    # The plug-ins write their settings file under HOME: a fresh one per run.
    home=$(mktemp -d "${TMPDIR:-/tmp}/murel-sanitize-home.XXXXXX")
    HOME=$home "$dir/tests/formats/rawhosts/MurelRawVst3Tests" --gtest_brief=1
    # On a display, so that the LV2 editor's writes to the host run too.
    HOME=$home run_tests "$dir/tests/formats/rawhosts/MurelRawLv2Tests" --gtest_brief=1
    # The CLAP's state load, its block splitting and its editor's message loops.
    HOME=$home run_tests "$dir/tests/formats/rawhosts/MurelRawClapTests" --gtest_brief=1
    # Further programs this kind builds: the framework-hosted tests, which load
    # the same instrumented bundles through the framework's own hosting.
    # (a console app of the framework's: in its artefacts folder, by configuration).
    # Their host is the framework's, whose LV2 host races on its own port
    # buffers: tests/formats/hosted/tsan.supp leaves out those two reports only.
    for program in "$@"; do
        HOME=$home TSAN_OPTIONS="${TSAN_OPTIONS:-} suppressions=$PWD/tests/formats/hosted/tsan.supp" \
            run_tests "$dir/tests/formats/hosted/${program}_artefacts/RelWithDebInfo/$program" --gtest_brief=1
    done
    rm -rf "$home"
}

# A virtual display with a window manager when there is none, so that the
# editor tests that need real windows run under the sanitizers too.
run_tests() {
    scripts/with-display.sh "$@"
}

for kind in "${kinds[@]}"; do
    case "$kind" in
        asan)
            # The hosted tests count allocations by replacing malloc, which
            # AddressSanitizer's allocator must own; they run under tsan.
            extra=()
            sanitizers="address;undefined"
            filter="*"
            export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
            export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
            ;;
        tsan)
            sanitizers=thread
            # With them the lock and allocation watchers, through the
            # runtime's interceptors and its allocation hook.
            extra=(MurelHostedTests)
            # Everything: the concurrency tests (the audio thread against
            # parameter moves, design toggles, state save/restore, and the
            # editor opening and closing) and the rest, which is cheap here.
            filter="*"
            export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
            ;;
        *)
            echo "sanitize: unknown kind '$kind' (asan or tsan)" >&2
            exit 2
            ;;
    esac

    dir="build-$kind"
    echo "== $kind: building in $dir"
    # RelWithDebInfo: the sanitizers' builds keep its line tables alone.
    if ! { configure_build -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUREL_BUILD_BENCHMARKS=OFF -DMUREL_BUILD_TOOLS=ON \
        -DMUREL_SANITIZERS="$sanitizers" \
        && cmake --build "$dir" -j"$jobs" --target "${targets[@]}" "${loaded[@]}" "${extra[@]}"; } > "$dir.log" 2>&1; then
        tail -n 40 "$dir.log" >&2
        echo "sanitize: the $kind build failed (full log: $dir.log)" >&2
        exit 1
    fi

    echo "== $kind: running ${targets[*]} ${extra[*]} ($filter)"
    run_programs "$dir" "${extra[@]}"
done
