#!/bin/bash
# pictureclick.sh BUILD_DIR [ROUNDS]
# A picture click as a person sees it, in the program of BUILD_DIR (as
# start.sh builds it): from the click on a row of the demo store's list to the
# window showing its picture, for ROUNDS (default 5) rows each, straight to the
# store and through relay.py at a 100 ms round trip. Prints the median and
# every click in milliseconds. The window is looked at by the tests'
# window_pixels every few milliseconds; the picture and the row's highlight
# are painted together, once the click's download and decode have ended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
rounds=${2:-5}
support=$root/tests/support

source "$support/xsession.sh"
source "$support/fakestore.sh"
xsession_begin pictureclick
title='^Varnick Beta 1\.2$'

bash "$support/make_test_ca.sh" "$t/ca" >/dev/null
export HOME=$t/home XDG_RUNTIME_DIR=$t/runtime
mkdir -p "$HOME/.pki/nssdb" "$t/store" "$t/work"
mkdir -m 700 "$XDG_RUNTIME_DIR"
certutil -N -d "sql:$HOME/.pki/nssdb" --empty-password
certutil -A -d "sql:$HOME/.pki/nssdb" -t "C,," -n varnick-bench-ca -i "$t/ca/ca.pem"
cp -r "$root/resouses" "$t/work/"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --no-first-run"

fakestore_start "$t/ca" "$t/store" 30 --demo
pids+=("$fakestore_pid")

ms() { echo $(($(date +%s%N) / 1000000)); }

for rtt in 0 100; do
    port=$fakestore_port
    if ((rtt > 0)); then
        rm -f "$t/relay.port"
        python3 "$root/bench/relay.py" --target "$fakestore_port" --rtt-ms "$rtt" \
            --port-file "$t/relay.port" &
        relay=$!
        pids+=("$relay")
        for _ in $(seq 50); do
            [[ -s $t/relay.port ]] && break
            sleep 0.1
        done
        port=$(cat "$t/relay.port")
    fi
    store_ini "127.0.0.1:$port" "$t/ca/ca.pem" >"$t/work/store.ini"
    rm -f "$t/work/varnick.lock"
    (cd "$t/work" && exec "$build/varnick") 2>/dev/null &
    program=$!
    pids+=("$program")
    wid=$(window_of "$program")
    [[ -n $wid ]] || fail "no window"
    sleep 3
    # "获取列表" with every category ticked; the rows sit below the tool bar.
    xdotool mousemove --window "$wid" 1174 324 click 1
    sleep $((3 + rtt / 25))
    times=()
    for ((row = 0; row < rounds; row++)); do
        "$build/window_pixels" --changed "$wid" '#fffaeb' >/dev/null &
        looker=$!
        sleep 0.5
        start=$(ms)
        xdotool mousemove --window "$wid" 600 $((350 + 30 * row)) click 1
        wait "$looker" || fail "no picture showed for row $((row + 1))"
        times+=($(($(ms) - start)))
        sleep 0.5
    done
    kill "$program"
    wait "$program" || true
    if [[ -n ${relay:-} ]]; then
        echo "relay connections: $(wc -l <"$t/relay.port.connections")" >&2
        kill "$relay"
    fi
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
    echo "picture click at ${rtt} ms round trip: median ${median} ms (${times[*]})"
done
