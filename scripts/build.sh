#!/usr/bin/env bash
# build.sh [PRESET] [CMAKE ARGS...]: configures with one of the presets of
# CMakePresets.json (default: "default", Release with debug info and the tests
# into ./build) and builds it. Arguments after the preset, or all of them when
# the first is an option such as -DNAME=VALUE, go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=default
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    preset=$1
    shift
fi
cd "$root"
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
