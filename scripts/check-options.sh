#!/usr/bin/env bash
# Configures the project with every combination of its build switches
# (tests, benchmarks, tools), each in build-options/<combination>, and with
# --build also builds each one. A switch must never depend on another.
#
# Usage: scripts/check-options.sh [--build] [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=common.sh
. scripts/common.sh

build=0
if [ "${1:-}" = "--build" ]; then
    build=1
    shift
fi

mkdir -p build-options
status=0
for tests in ON OFF; do
    for bench in ON OFF; do
        for tools in ON OFF; do
            name="tests-$tests.bench-$bench.tools-$tools"
            dir="build-options/$name"
            if ! configure_build -S . -B "$dir" -DMUREL_BUILD_TESTS=$tests -DMUREL_BUILD_BENCHMARKS=$bench \
                -DMUREL_BUILD_TOOLS=$tools "$@" > "$dir.log" 2>&1; then
                echo "options: $name: configure FAILED (see $dir.log)"
                status=1
                continue
            fi
            if [ $build = 1 ] && ! cmake --build "$dir" -j"$(build_jobs)" >> "$dir.log" 2>&1; then
                echo "options: $name: build FAILED (see $dir.log)"
                status=1
                continue
            fi
            echo "options: $name: ok"
        done
    done
done

exit $status
