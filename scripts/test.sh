#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless:
# ctest under one Xvfb, with the real web engine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test
bash "$root/scripts/build.sh" -DVARNICK_TESTS=ON
cd "$root/build"
exec xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 2 "$@"
