#!/usr/bin/env bash
# Runs the unit test suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# and again under ThreadSanitizer. Usage: scripts/sanitize.sh [asan|tsan]...
#
# Each build holds only the programs it runs (targets, below). Murel's own code
# is instrumented fully in both; the framework's units only as far as each
# sanitizer needs (cmake/MurelFrameworkUnits.cmake), and at -O1: its GUI units
# alone took minutes at -O2 with the sanitizers, and -O1 hides no fault from
# either (their checks are placed before the optimiser runs, and fewer
# optimisations leave more accesses to check, not fewer).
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
targets=(MurelTests MurelRawVst3Tests MurelRawLv2Tests)
run_programs()
{
    local dir=$1 home
    # The hour-long soak is shortened: the sanitizers slow everything down many times.
    MUREL_SOAK_SECONDS=${MUREL_SOAK_SECONDS:-120} run_tests "$dir/tests/MurelTests" --gtest_filter="$filter" --gtest_brief=1
    # The plug-ins write their settings file under HOME: a fresh one per run.
    home=$(mktemp -d "${TMPDIR:-/tmp}/murel-sanitize-home.XXXXXX")
    HOME=$home "$dir/tests/formats/rawhosts/MurelRawVst3Tests" --gtest_brief=1
    # On a display, so that the LV2 editor's writes to the host run too.
    HOME=$home run_tests "$dir/tests/formats/rawhosts/MurelRawLv2Tests" --gtest_brief=1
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
            # shift-base is left out: JUCE 7.0.5's FLAC reader shifts negative
            # samples left, undefined in C++17 (defined since C++20) but done
            # the same way by every compiler, and not ours to mend.
            flags="-fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
            filter="*"
            export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
            export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
            # The framework's drawing and windowing units are left out: they
            # neither own nor index Murel's buffers or state, and Murel's editor
            # code that calls them is instrumented, with what it inlines from
            # their headers. Heap misuse through them is still seen (the
            # runtime's allocator and its memcpy/memset checks serve every
            # unit), and so are leaks. Everything that carries Murel's audio,
            # parameters, state and files is instrumented: core, events, data
            # structures, audio basics, processors, formats, devices, utils
            # (the Standalone's player), dsp and the plug-in client.
            plain="juce_graphics juce_gui_basics juce_gui_extra"
            ;;
        tsan)
            flags="-fsanitize=thread -fno-omit-frame-pointer"
            # Everything: the concurrency tests (the audio thread against
            # parameter moves, design toggles, state save/restore, and the
            # editor opening and closing) and the rest, which is cheap here.
            filter="*"
            export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
            # Every framework unit: a race can run through any of them (the
            # message queue, listener lists, the editor's timers and repaints
            # against the audio thread), and synchronisation done in an
            # uninstrumented unit is invisible, which would be reported as races.
            plain=""
            ;;
        *)
            echo "sanitize: unknown kind '$kind' (asan or tsan)" >&2
            exit 2
            ;;
    esac

    dir="build-$kind"
    echo "== $kind: building in $dir"
    # -g1 keeps the line tables a sanitizer report needs and leaves out the
    # variables' debug information, which costs most of the build's time.
    if ! { configure_build -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUREL_BUILD_BENCHMARKS=OFF -DMUREL_BUILD_TOOLS=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
        -DMUREL_FRAMEWORK_OPTIONS="-O1" -DMUREL_FRAMEWORK_PLAIN_MODULES="$plain" \
        && cmake --build "$dir" -j"$jobs" --target "${targets[@]}"; } > "$dir.log" 2>&1; then
        tail -n 40 "$dir.log" >&2
        echo "sanitize: the $kind build failed (full log: $dir.log)" >&2
        exit 1
    fi

    echo "== $kind: running ${targets[*]} ($filter)"
    run_programs "$dir"
done
