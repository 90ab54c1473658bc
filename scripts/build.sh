#!/usr/bin/env bash
# Configures and builds into ./build (Release with debug info), or into the
# folder that VARNICK_BUILD_DIR names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNICK_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
