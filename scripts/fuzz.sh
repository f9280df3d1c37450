#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, and runs
# each for a while (FUZZ_SECONDS, default 60), or for FUZZ_RUNS executions when
# that is set. The longest input (1.1 MB) is above the size cap of state blobs
# and settings files, so deep nesting can be reached. Anything found is left in
# build-fuzz/findings; add it to tests/fuzz/corpus/<target>/ as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"

if ! command -v clang++ > /dev/null || [ ! -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "fuzz: clang with libFuzzer is needed (Debian: clang libclang-rt-14-dev)" >&2
    exit 1
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMUREL_BUILD_FUZZERS=ON -DMUREL_BUILD_TESTS=OFF -DMUREL_BUILD_TOOLS=OFF -DMUREL_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" > build-fuzz.log
cmake --build build-fuzz -j"$(nproc)" --target murel-fuzz-state murel-fuzz-settings >> build-fuzz.log

export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
status=0

for target in state settings; do
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
    echo "== murel-fuzz-$target for $seconds s"
    if ! build-fuzz/tests/fuzz/murel-fuzz-$target "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1100000 \
        -dict=tests/fuzz/xml.dict ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} \
        -artifact_prefix="build-fuzz/findings/$target/" -print_final_stats=1 > "build-fuzz/$target.log" 2>&1; then
        status=1
    fi
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==[0-9]+==ERROR|SUMMARY)" "build-fuzz/$target.log" || true
done

exit $status
