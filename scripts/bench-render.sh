#!/usr/bin/env bash
# Times murel-render (Light design) against sox's biquad low-pass over the same
# 10-minute stereo 48 kHz float file, as whole processes in wall time, and
# prints the median of the paired runs' ratios.
#
#   scripts/bench-render.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to ./build (configured with the tools on, and
# murel-render built); RUNS to 7. Needs sox (apt-get install -y sox). Run it
# on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh

build_dir=${1:-build}
runs=${2:-7}
read_facts "$build_dir" MUREL_RENDER || fail "cannot use the build in $build_dir"
render=$MUREL_RENDER

if [[ ! -x "$render" ]]; then
    echo "bench-render: $render not found; build the murel-render target first" >&2
    exit 1
fi

if ! command -v sox > /dev/null; then
    echo "bench-render: sox not found (apt-get install -y sox)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pink noise swelling in and out twice a second: the gate keeps opening and closing.
sox -n -r 48000 -c 2 -e floating-point -b 32 "$work/in.wav" synth 600 pinknoise tremolo 0.5 100 gain -3

# Wall-clock milliseconds of one command, output discarded.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One untimed run each so that both start from a warm file cache.
"$render" --quiet --design light "$work/in.wav" "$work/murel.wav"
sox "$work/in.wav" "$work/sox.wav" lowpass 1000

murel_times=()
sox_times=()
ratios=()

# Each pair runs the two back to back, so a change in background load hits
# both alike; the ratio of each pair is what counts.
for ((i = 0; i < runs; ++i)); do
    m=$(time_ms "$render" --quiet --design light "$work/in.wav" "$work/murel.wav")
    s=$(time_ms sox "$work/in.wav" "$work/sox.wav" lowpass 1000)
    murel_times+=("$m")
    sox_times+=("$s")
    ratios+=("$(awk -v m="$m" -v s="$s" 'BEGIN { printf "%.3f", m / s }')")
done

murel_median=$(printf '%s\n' "${murel_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)
ratio_median=$(printf '%s\n' "${ratios[@]}" | median)

echo "murel-render light, 600 s stereo 48 kHz float: median ${murel_median} ms over $runs runs (${murel_times[*]})"
echo "sox lowpass 1000,   600 s stereo 48 kHz float: median ${sox_median} ms over $runs runs (${sox_times[*]})"
echo "pair ratios: ${ratios[*]}"
printf 'render/sox = %.2f (median of the pairs)\n' "$ratio_median"
