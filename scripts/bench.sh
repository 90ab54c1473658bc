#!/usr/bin/env bash
# Installs what is missing, builds, and measures beside each baseline:
#   varnick_bench (data path, table; simdjson visit and bare fill beside them),
#   the CPython pipeline on the same answers (bench/pipeline.py),
#   start-up and peak memory against a bare web view, and for reference against
#   the same view in an empty window of the form's size (bench/startup.py);
# then prints every ratio from the medians (bench/ratios.py); then the fetch and
#   the picture clicks over a slow link beside curl --parallel (bench/slowlink.py);
#   then what a link that dies under kept connections costs the clicks and the
#   fetches after it, a quiet kept connection a repeated fetch, and a store's
#   GOAWAY a fetch (bench/deadlink.py); last, a picture click in the program
#   from click to picture shown, straight and at 100 ms (bench/pictureclick.sh).
# Extra arguments go to Google Benchmark, e.g. --benchmark_filter=DataPath.
# BENCH_REPETITIONS (default 7), STARTUP_ROUNDS (default 7) and SLOWLINK_ROUNDS
# (default 3) set the rounds.
# VARNICK_BENCH_BODIES may name a folder of four category answers 3, 1, 2, 4.
# BENCH_BEFORE_DRIVER may name varnick_bench_slowlink built from other sources
# (an earlier commit): the link measurements then run it beside this build's,
# for a before-and-after table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test
bash "$root/scripts/build.sh" default

bin=$root/build
out=$bin/bench
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1000x24")

"${display[@]}" "$bin/varnick_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-7}" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$out/results.json" --benchmark_out_format=json "$@"

answers=$(mktemp -d)
trap 'rm -rf "$answers"' EXIT
if [ -n "${VARNICK_BENCH_BODIES:-}" ]; then
    cp "$VARNICK_BENCH_BODIES"/{3,1,2,4} "$answers"
else
    "$bin/varnick_bench_answers" "$answers" 1000
fi
python3 "$root/bench/pipeline.py" "$answers" >"$out/pipeline.json"

bash "$root/tests/support/make_test_ca.sh" "$out/ca"
"${display[@]}" bash "$root/tests/support/sandbox.sh" "$out/ca" "$root/resouses" \
    "$(command -v python3)" "$root/bench/startup.py" "${STARTUP_ROUNDS:-7}" \
    varnick="$(printf %q "$bin/varnick")" bare="$(printf %q "$bin/varnick_bare_window")" \
    framed="$(printf %q "$bin/varnick_bare_window") --form-sized" >"$out/startup.json"

echo
python3 "$root/bench/ratios.py" "$out/results.json" "$out/pipeline.json" "$out/startup.json"

echo
before=()
[ -z "${BENCH_BEFORE_DRIVER:-}" ] || before=("$BENCH_BEFORE_DRIVER")
python3 "$root/bench/slowlink.py" "$answers" "$out/ca" "$bin/varnick_bench_slowlink" \
    "${SLOWLINK_ROUNDS:-3}" "${before[@]}" | tee "$out/slowlink.txt"

echo
python3 "$root/bench/deadlink.py" "$answers" "$out/ca" "$bin/varnick_bench_slowlink" \
    "${SLOWLINK_ROUNDS:-3}" "${before[@]}" | tee "$out/deadlink.txt"

echo
bash "$root/bench/pictureclick.sh" "$bin" 7 | tee "$out/pictureclick.txt"
