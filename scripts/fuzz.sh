#!/usr/bin/env bash
# fuzz.sh [SECONDS [CTEST ARGS...]]: installs what is missing, builds the
# libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs each for
# SECONDS (default 60) as the CTest tests labelled fuzz, as many at a time as
# there are cores. Each corpus (build-fuzz/fuzz/corpus/TARGET) starts from
# seeds taken from the unit tests and is kept between runs. A crash, a hang or
# a broken property fails the target's test; the input is saved as
# build-fuzz/fuzz/findings/TARGET-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
bash "$root/scripts/install-deps.sh" fuzz
bash "$root/scripts/build.sh" fuzz -DVARNICK_FUZZ_SECONDS="$seconds"
cd "$root"
exec ctest --preset fuzz -j "$(nproc)" "$@"
