#!/usr/bin/env bash
# Installs what is missing, builds and runs the benchmarks (varnick_bench).
# Extra arguments go to Google Benchmark, e.g. --benchmark_repetitions=5.
# VARNICK_BENCH_BODIES may name a folder of four category answers 3, 1, 2, 4.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test
bash "$root/scripts/build.sh" -DVARNICK_TESTS=ON
bench=("$root/build/bench/varnick_bench" "$@")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "${bench[@]}"
fi
exec "${bench[@]}"
