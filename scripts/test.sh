#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless:
# ctest under one Xvfb, with the real web engine.
#
# test.sh --sanitize [CTEST ARGS...]: the same suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/; any report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=default
if [ "${1:-}" = --sanitize ]; then
    shift
    preset=sanitize
fi
bash "$root/scripts/install-deps.sh" test
bash "$root/scripts/build.sh" "$preset"
cd "$root"
exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest --preset "$preset" "$@"
