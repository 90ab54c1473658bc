#!/bin/bash
# sandbox.sh [--session-bus] [--own-display] CA_DIR RESOUSES_DIR TEST_BINARY [ARGS...]
#
# Runs one test against a fake store of its own, in a throw-away directory T:
#   - HOME=T/home, whose NSS database trusts CA_DIR/ca.pem (the web engine
#     verifies certificates through it);
#   - the working directory T/work, holding a copy of RESOUSES_DIR as resouses/
#     and a store.ini that points every store host at the fake store;
#   - the fake store (fakestore.py) serving from T/store;
#   - never the user's session bus: none at all, or with --session-bus one of
#     the test's own (support/sessionbus.conf), on which no service starts on
#     demand: only what the test serves there answers;
#   - with --own-display, an X display of its own (Xvfb): which window is
#     active is the display's, and no other test there takes it away.
# The test sees FAKESTORE_DIR, FAKESTORE_PORT and FAKESTORE_SECOND_PORT (the
# same store on a second port, which store.ini does not name). T is removed
# when the test passes; otherwise its path and the end of the store's request
# log are shown.
# Exits with the test's exit code.
set -euo pipefail

usage="usage: sandbox.sh [--session-bus] [--own-display] CA_DIR RESOUSES_DIR TEST_BINARY [ARGS...]"
session_bus=
own_display=
while [[ ${1:-} == --* ]]; do
    case $1 in
    --session-bus) session_bus=1 ;;
    --own-display) own_display=1 ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
    shift
done
if (($# < 3)); then
    echo "$usage" >&2
    exit 2
fi
ca_dir=$(realpath "$1")
resouses_dir=$(realpath "$2")
test_binary=$(realpath "$3")
shift 3
support_dir=$(dirname "$(realpath "$0")")

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/varnick-test.XXXXXX")
store_pid=
bus_pid=
xvfb_pid=
test_rc=1

cleanup() {
    for pid in $store_pid $bus_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if ((test_rc == 0)); then
        rm -rf "$sandbox"
    else
        echo "sandbox kept: $sandbox" >&2
        if [[ -f $sandbox/store/requests.log ]]; then
            echo "last requests to the fake store:" >&2
            tail -n 20 "$sandbox/store/requests.log" >&2
        fi
    fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

export HOME=$sandbox/home
export XDG_RUNTIME_DIR=$sandbox/runtime
mkdir -p "$HOME/.pki/nssdb" "$sandbox/work" "$sandbox/store"
mkdir -m 700 "$XDG_RUNTIME_DIR"
certutil -N -d "sql:$HOME/.pki/nssdb" --empty-password
certutil -A -d "sql:$HOME/.pki/nssdb" -t "C,," -n test-ca -i "$ca_dir/ca.pem"

cp -r "$resouses_dir" "$sandbox/work/resouses"

source "$support_dir/fakestore.sh"
fakestore_start "$ca_dir" "$sandbox/store" 10 --second-port-file "$sandbox/store/port.2" || exit 1
store_pid=$fakestore_pid
port=$fakestore_port
second_port=$(tr -d '[:space:]' <"$sandbox/store/port.2")
store_ini "127.0.0.1:$port" "$ca_dir/ca.pem" >"$sandbox/work/store.ini"

if [[ -n $session_bus ]]; then
    dbus-daemon --config-file="$support_dir/sessionbus.conf" --address="unix:path=$sandbox/bus" \
        --nofork --print-address=3 3>"$sandbox/bus.address" &
    bus_pid=$!
    for _ in $(seq 100); do
        [[ -s $sandbox/bus.address ]] || ! kill -0 "$bus_pid" 2>/dev/null && break
        sleep 0.05
    done
    [[ -s $sandbox/bus.address ]] || {
        echo "sandbox.sh: the session bus did not start" >&2
        exit 1
    }
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$sandbox/bus
else
    # Nobody listens there; an address that is set starts no bus in its place.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$sandbox/no-session-bus
fi

export FAKESTORE_DIR=$sandbox/store
export FAKESTORE_PORT=$port
export FAKESTORE_SECOND_PORT=$second_port
export FAKESTORE_CA=$ca_dir/ca.pem
# The tests run as root, where Chromium's own sandbox cannot start.
export QTWEBENGINE_DISABLE_SANDBOX=1
# Nothing outside this machine is reachable here.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --no-first-run"
if [[ -n $own_display ]]; then
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$sandbox/display" \
        2>"$sandbox/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $sandbox/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null && break
        sleep 0.05
    done
    [[ -s $sandbox/display ]] || {
        echo "sandbox.sh: Xvfb did not start: $(cat "$sandbox/xvfb.log")" >&2
        exit 1
    }
    export DISPLAY=:$(tr -d '[:space:]' <"$sandbox/display")
fi
if [[ -z ${DISPLAY:-} ]]; then
    export QT_QPA_PLATFORM=offscreen
    export QT_QUICK_BACKEND=software
fi

cd "$sandbox/work"
set +e
"$test_binary" "$@"
test_rc=$?
set -e
exit "$test_rc"
