#!/usr/bin/env bash
# Builds Murel, installs the plug-ins for the current user and renders a demo.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# Only what gets installed: the formats and the renderer, not the test suite.
# The same build folder as ./run-tests.sh, so neither repeats the other's work.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
targets=(Murel_VST3 Murel_LV2 Murel_Standalone)
if cmake --build build --target help | grep -q ' murel-render$'; then
    targets+=(murel-render)
fi
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

artefacts=build/Murel_artefacts/Release
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir"

rm -rf "$vst3_dir/Murel.vst3" "$lv2_dir/Murel.lv2"
cp -R "$artefacts/VST3/Murel.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Murel.lv2" "$lv2_dir/"
install -m 755 "$artefacts/Standalone/Murel" "$bin_dir/Murel"

echo
echo "Installed:"
echo "  VST3        $vst3_dir/Murel.vst3"
echo "  LV2         $lv2_dir/Murel.lv2"
echo "  Standalone  $bin_dir/Murel"

render=$(find build/tools -type f -name murel-render -perm -u+x 2>/dev/null | head -n 1)
if [ -n "$render" ]; then
    install -m 755 "$render" "$bin_dir/murel-render"
    demo_dir="$HOME/Murel-demo"
    mkdir -p "$demo_dir"
    "$render" --quiet --frontier -6 --deviance 2.5 --tail --plot "$demo_dir/demo.png" "$demo_dir/demo.wav"
    echo "  murel-render $bin_dir/murel-render"
    echo
    echo "Rendered the built-in demo through the gate:"
    echo "  audio  $demo_dir/demo.wav"
    echo "  plot   $demo_dir/demo.png"
fi
