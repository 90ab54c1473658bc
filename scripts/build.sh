#!/usr/bin/env bash
# build.sh [PRESET [CMAKE ARGS...]]: configures with one of the presets of
# CMakePresets.json (default: "default", Release with debug info into ./build)
# and builds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
shift || true
cd "$root"
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
