#!/usr/bin/env bash
# Builds Murel, installs the plug-ins, the Standalone app and murel-render for
# the current user and renders a demo.
#
# What it prints after "Installed:" and "Rendered ..." is one artefact a line,
# "  <what>  <path>", which scripts/install-check.sh reads: keep that form.
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=scripts/common.sh
. scripts/common.sh

scripts/install-deps.sh

# Only what gets installed: the formats and the renderer, not the test suite.
# The same build folder as ./run-tests.sh, so neither repeats the other's work.
configure_build -S . -B build -DCMAKE_BUILD_TYPE=Release
# MurelPresets writes the factory presets: into the LV2 bundle, and as .vstpreset files.
targets=(Murel_VST3 Murel_LV2 Murel_CLAP Murel_Standalone MurelPresets)

# The configured build's facts name the renderer only when the tools are on
# (MUREL_BUILD_TOOLS).
read_facts build
with_render=false
if [ -n "${MUREL_RENDER:-}" ]; then
    with_render=true
    targets+=(murel-render)
fi
cmake --build build -j"$(build_jobs)" --target "${targets[@]}"
load_facts build MUREL_VST3_BUNDLE MUREL_LV2_BUNDLE MUREL_CLAP MUREL_STANDALONE

vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
clap_dir="$HOME/.clap"
bin_dir="$HOME/.local/bin"
mkdir -p "$vst3_dir" "$lv2_dir" "$clap_dir" "$bin_dir"

vst3_name=$(basename "$MUREL_VST3_BUNDLE")
lv2_name=$(basename "$MUREL_LV2_BUNDLE")
rm -rf "${vst3_dir:?}/${vst3_name:?}" "${lv2_dir:?}/${lv2_name:?}"
cp -R "$MUREL_VST3_BUNDLE" "$vst3_dir/"
cp -R "$MUREL_LV2_BUNDLE" "$lv2_dir/"
# A CLAP is one file; ~/.clap is where CLAP hosts on Linux look first.
clap_name=$(basename "$MUREL_CLAP")
install -m 755 "$MUREL_CLAP" "$clap_dir/$clap_name"

# VST3 hosts on Linux look for a plug-in's presets under ~/.vst3/presets/<maker>/<plug-in>.
presets_dir="$vst3_dir/presets/$MUREL_VST3_PRESETS_SUBFOLDER"
mkdir -p "$presets_dir"
cp "$MUREL_VST3_PRESETS"/*.vstpreset "$presets_dir/"
# Lower case, as commands are on Linux and as the Debian package names it.
install -m 755 "$MUREL_STANDALONE" "$bin_dir/murel"

# A menu entry and its icon, as the package installs them. The entry names
# the program by its full path: a desktop session may not have ~/.local/bin
# on its PATH.
share_dir="${XDG_DATA_HOME:-$HOME/.local/share}"
apps_dir="$share_dir/applications"
icon_dir="$share_dir/icons/hicolor/scalable/apps"
mkdir -p "$apps_dir" "$icon_dir"
install -m 644 packaging/murel-icon.svg "$icon_dir/murel.svg"
# Exec's argument quoted as the desktop entry format asks: \ " ` $ escaped
# inside the quotes, every backslash then doubled as in any value, % doubled.
exec_arg="$bin_dir/murel"
exec_arg=${exec_arg//\\/\\\\}
exec_arg=${exec_arg//\"/\\\"}
exec_arg=${exec_arg//\`/\\\`}
exec_arg=${exec_arg//\$/\\\$}
exec_arg=${exec_arg//\\/\\\\}
exec_arg=${exec_arg//%/%%}
while IFS= read -r line; do
    if [ "$line" = "Exec=murel" ]; then
        line="Exec=\"$exec_arg\""
    fi
    printf '%s\n' "$line"
done < packaging/murel.desktop > "$apps_dir/murel.desktop"
chmod 644 "$apps_dir/murel.desktop"

# Earlier versions of this script installed the same program as "Murel".
old_standalone="$bin_dir/Murel"
removed_old=false
if [ -f "$old_standalone" ] && [ ! "$old_standalone" -ef "$bin_dir/murel" ]; then
    rm -f "$old_standalone"
    removed_old=true
fi

if $with_render; then
    if [ ! -x "$MUREL_RENDER" ]; then
        echo "install.sh: murel-render was built but is not at $MUREL_RENDER" >&2
        exit 1
    fi
    install -m 755 "$MUREL_RENDER" "$bin_dir/murel-render"
    demo_dir="$HOME/Murel-demo"
    mkdir -p "$demo_dir"
    "$bin_dir/murel-render" --quiet --frontier -6 --deviance 2.5 --tail --plot "$demo_dir/demo.png" "$demo_dir/demo.wav"
fi

echo
echo "Installed:"
echo "  VST3          $vst3_dir/$vst3_name"
echo "  VST3-presets  $presets_dir"
echo "  LV2           $lv2_dir/$lv2_name"
echo "  CLAP          $clap_dir/$clap_name"
echo "  Standalone    $bin_dir/murel"
echo "  menu-entry    $apps_dir/murel.desktop"
if $with_render; then
    echo "  murel-render  $bin_dir/murel-render"
    echo
    echo "Rendered the built-in demo through the gate:"
    echo "  audio  $demo_dir/demo.wav"
    echo "  plot   $demo_dir/demo.png"
else
    echo
    echo "murel-render is not built here (MUREL_BUILD_TOOLS is off in build/), so no demo."
fi

if $removed_old; then
    echo
    echo "Removed $old_standalone: an earlier install's copy of the Standalone, now $bin_dir/murel."
fi

# Debian's default ~/.profile puts ~/.local/bin on PATH only if it existed at
# login, and other set-ups never do; without it "murel" is not found by name.
on_path=false
IFS=: read -ra path_entries <<< "${PATH:-}"
for entry in "${path_entries[@]}"; do
    if [ -n "$entry" ] && [ "$entry" -ef "$bin_dir" ]; then
        on_path=true
        break
    fi
done
if ! $on_path; then
    echo
    echo "$bin_dir is not on your PATH, so the shell will not find murel or murel-render by name."
    if grep -qs '\.local/bin' "$HOME/.profile"; then
        echo "Your ~/.profile adds it when it exists at login: log out and in again, or run in this shell:"
    else
        echo "Add this line to ~/.profile, then log out and in again (or run it in this shell):"
    fi
    # Printed as it is to be written, with $HOME and $PATH unexpanded.
    # shellcheck disable=SC2016
    echo '    export PATH="$HOME/.local/bin:$PATH"'
fi
