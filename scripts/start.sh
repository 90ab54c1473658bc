#!/usr/bin/env bash
# Installs what is missing, builds and starts the program in ./run, a working
# directory kept between runs (config.ini, cookie.txt and store.ini live there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" app
bash "$root/scripts/build.sh" default -DVARNICK_TESTS=OFF
mkdir -p "$root/run"
cp -r "$root/resouses" "$root/run/"
cd "$root/run"
exec "$root/build/varnick" "$@"
