#!/usr/bin/env bash
# fuzz.sh [SECONDS]: installs what is missing, builds the libFuzzer targets of
# fuzz/ with clang into build-fuzz/ and runs each for SECONDS (default 60), as
# many at a time as there are cores. Each corpus (build-fuzz/corpus/TARGET)
# starts from seeds taken from the unit tests and is kept between runs. Fails
# when a target finds a crash, a hang or a broken property; the input is saved
# as build-fuzz/findings/TARGET-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=$root/build-fuzz
bash "$root/scripts/install-deps.sh" fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVARNICK_FUZZ=ON -DVARNICK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

targets=(fuzz_cookiefile fuzz_cookieheader fuzz_inifile fuzz_configfile fuzz_productlist
    fuzz_productcut)
mkdir -p "$build/findings" "$build/logs"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run() {
    local target=$1 rc=0
    python3 "$root/fuzz/seeds.py" "$target" "$build/corpus/$target" >/dev/null
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$build/corpus/$target" \
        >"$build/logs/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$build/logs/$target.rc"
}

running=0
for target in "${targets[@]}"; do
    if ((running >= $(nproc))); then
        wait -n || true
        running=$((running - 1))
    fi
    rm -f "$build/logs/$target.rc"
    run "$target" &
    running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
    log=$build/logs/$target.log
    if [ "$(cat "$build/logs/$target.rc" 2>/dev/null)" = 0 ]; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$target: ${runs:-?} runs in $seconds s, no finding"
    else
        failed=1
        echo "$target: FAILED, see $log"
        grep -E '(ERROR|SUMMARY|property broken|runtime error|Test unit written)' "$log" |
            head -n 20 || true
    fi
done
exit "$failed"
