#!/usr/bin/env bash
# Installs what is missing, builds the program alone and makes the Debian
# package build/varnick_<version>_amd64.deb with CPack (the "package" preset).
# Extra arguments (-DNAME=VALUE) go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" package
bash "$root/scripts/build.sh" app "$@"
cd "$root"
cpack --preset package >/dev/null
ls "$root"/build/varnick_*.deb
