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
# shift-base is left out, as in scripts/sanitize.sh: the framework's FLAC
# reader shifts negative samples left (undefined in C++17, defined since C++20).
# So is clang's enum check: the framework's WAV reader turns each bit of a
# file's channel mask into its ChannelType enumeration, declared values or not,
# and only keeps the number.
flags="-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize=shift-base,enum -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The targets take state blobs, settings files and murel-render's audio
# input: Murel's own code and the framework's core, events, data structures,
# audio basics, audio formats (the readers), processors, dsp and plug-in
# client units carry them and are instrumented, with coverage. The drawing,
# windowing and device units never see those bytes; they are built plainly
# (cmake/MurelFrameworkUnits.cmake), which saves most of the build and costs
# the fuzzers nothing they steer by. (libFLAC and libvorbis are the system's,
# uninstrumented: what they decode is checked after them.)
plain="juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices juce_audio_utils"

if ! command -v clang++ > /dev/null || [ ! -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "fuzz: clang with libFuzzer is needed (Debian: clang libclang-rt-14-dev)" >&2
    exit 1
fi

CC=clang CXX=clang++ configure_build -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMUREL_BUILD_FUZZERS=ON -DMUREL_BUILD_TESTS=OFF -DMUREL_BUILD_TOOLS=ON -DMUREL_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DMUREL_FRAMEWORK_PLAIN_MODULES="$plain" > "$out.log"
cmake --build "$out" -j"$(build_jobs)" --target murel-fuzz-state murel-fuzz-lv2-state murel-fuzz-settings murel-fuzz-vst3-state murel-fuzz-clap-state murel-fuzz-audio-input >> "$out.log"

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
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
