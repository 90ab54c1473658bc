#!/usr/bin/env bash
# Installs what is missing, builds and makes the Debian package
# build/varnick_<version>_amd64.deb with CPack.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" package
bash "$root/scripts/build.sh" default -DVARNICK_TESTS=OFF "$@"
cd "$root/build"
cpack -G DEB -B "$root/build" >/dev/null
ls "$root"/build/varnick_*.deb
