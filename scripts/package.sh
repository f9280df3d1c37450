#!/usr/bin/env bash
# Builds the Debian package, murel_<version>-<release>_<arch>.deb, in its own
# build folder with the tests and benchmarks off (only what the package holds
# is built), and prints its path.
#
# Usage: scripts/package.sh [BUILD_DIR] [CMAKE_ARGS...]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=common.sh
. scripts/common.sh
take_build_dir build-package "$@"
set -- "${build_args[@]}"

scripts/install-deps.sh

jobs=$(build_jobs)
configure_build -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DMUREL_BUILD_TESTS=OFF -DMUREL_BUILD_BENCHMARKS=OFF -DMUREL_BUILD_TOOLS=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@"
cmake --build "$build_dir" -j"$jobs" --target Murel_VST3 Murel_LV2 Murel_Standalone murel-render MurelPresets

# cpack builds nothing more (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY): the targets above
# are all it installs. A stale package from an earlier version must not be mistaken for this one.
rm -f "$build_dir"/murel_*.deb
(cd "$build_dir" && cpack -G DEB)

deb=$(ls "$build_dir"/murel_*.deb)
echo "package: $(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
