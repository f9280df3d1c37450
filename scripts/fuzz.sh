#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, and runs
# each for a while (FUZZ_SECONDS, default 60), or for FUZZ_RUNS executions when
# that is set; FUZZ_TARGETS="audio-input state" runs only those. The longest
# state or settings input (1.1 MB) is above the size cap of state blobs and
# settings files, so deep nesting can be reached. Anything found is left in
# build-fuzz/findings; add it to tests/fuzz/corpus/<target>/ as a regression input.
#
# FUZZ_SANITIZERS=undefined builds without AddressSanitizer into build-fuzz-undefined:
# several times the executions per second for long campaigns by hand, still
# stopping on any crash, stack overflow or undefined behaviour.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh

seconds=${FUZZ_SECONDS:-60}
sanitizers=${FUZZ_SANITIZERS:-address,undefined}
out=build-fuzz
[ "$sanitizers" = "address,undefined" ] || out=build-fuzz-${sanitizers//,/-}
# MUREL_BUILD_FUZZERS with MUREL_SANITIZERS: every target gets the coverage and
# the sanitizers; cmake/MurelSanitizers.cmake says how much of the framework.

if ! command -v clang++ > /dev/null || [ ! -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "fuzz: clang with libFuzzer is needed (Debian: clang libclang-rt-14-dev)" >&2
    exit 1
fi

CC=clang CXX=clang++ configure_build -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMUREL_BUILD_FUZZERS=ON -DMUREL_SANITIZERS="${sanitizers//,/;}" \
    -DMUREL_BUILD_TESTS=OFF -DMUREL_BUILD_TOOLS=ON -DMUREL_BUILD_BENCHMARKS=OFF > "$out.log"
cmake --build "$out" -j"$(build_jobs)" --target murel-fuzz-state murel-fuzz-lv2-state murel-fuzz-settings murel-fuzz-vst3-state murel-fuzz-clap-state murel-fuzz-audio-input >> "$out.log"

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
# Headless, as in CI. With no DISPLAY the framework opens ":0.0", whoever's
# server holds it (the settings target died with an X I/O error when another
# run's Xvfb there went away); a name with no display number never connects.
export DISPLAY=none
# The VST3 target opens the built plug-in, which keeps a settings file under
# HOME: one of the build's own, not the user's.
export HOME=$PWD/$out/home
mkdir -p "$HOME"
status=0

for target in ${FUZZ_TARGETS:-state lv2-state settings vst3-state clap-state audio-input}; do
    mkdir -p "$out/corpus/$target" "$out/findings/$target"
    # The XML dictionary steers the state and settings targets; audio files
    # are small (a header and a few frames say all a reader does).
    case "$target" in
        audio-input) shape=(-max_len=65536) ;;
        *) shape=(-max_len=1100000 -dict=tests/fuzz/xml.dict) ;;
    esac
    echo "== murel-fuzz-$target for $seconds s"
    if ! "$out"/tests/fuzz/murel-fuzz-$target "$out/corpus/$target" "tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${shape[@]}" \
        ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} \
        -artifact_prefix="$out/findings/$target/" -print_final_stats=1 > "$out/$target.log" 2>&1; then
        status=1
    fi
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==[0-9]+==ERROR|SUMMARY)" "$out/$target.log" || true
done

exit $status
