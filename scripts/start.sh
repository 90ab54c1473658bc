#!/usr/bin/env bash
# start.sh [--demo] [PROGRAM ARGS...]
#
# Installs what is missing, builds the program and starts it in ./run, a
# working directory kept between runs (config.ini, cookie.txt and store.ini
# live there).
#
# --demo: starts it against the project's fake store instead of the real one,
# to see the whole flow without the store: the store runs on 127.0.0.1 for as
# long as the window is open, and the program runs in run/demo/work with a
# HOME of its own, run/demo/home, whose NSS database alone trusts the demo's
# certificate authority. Nothing of ./run or of the user's own HOME is used.
#
# VARNICK_PROGRAM=PATH: starts that program, built elsewhere; nothing is
# installed or built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

demo=
if [ "${1:-}" = --demo ]; then
    demo=1
    shift
fi

program=${VARNICK_PROGRAM:-}
if [ -z "$program" ]; then
    bash "$root/scripts/install-deps.sh" "$([ -n "$demo" ] && echo demo || echo app)"
    # Only the program, into the build tree as it is configured: the tests'
    # build (VARNICK_TESTS=ON) stays as it is.
    if [ ! -f "$root/build/CMakeCache.txt" ]; then
        (cd "$root" && cmake --preset app >/dev/null)
    fi
    cmake --build "$root/build" --target varnick -j "$(nproc)"
    program=$root/build/varnick
fi

# The web engine cannot sandbox itself as root and would end the program.
sandbox=()
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX+set}" ]; then
    echo "start.sh: running as root, so the web engine's sandbox is off for this run" \
        "(QTWEBENGINE_DISABLE_SANDBOX=1)"
    sandbox=(QTWEBENGINE_DISABLE_SANDBOX=1)
fi

if [ -z "$demo" ]; then
    mkdir -p "$root/run"
    cp -r "$root/resouses" "$root/run/"
    cd "$root/run"
    exec env "${sandbox[@]}" "$program" "$@"
fi

support=$root/tests/support
base=$root/run/demo
home=$base/home
work=$base/work
store=$base/store
mkdir -p "$home" "$work" "$store"
bash "$support/make_test_ca.sh" "$base/ca"

# Made afresh when the CA is new, so that it trusts the demo's current CA and
# nothing else; left alone otherwise, since a demo may still be running on it.
nssdb=$home/.pki/nssdb
if ! cmp -s "$base/ca/ca.pem" "$nssdb/varnick-demo-ca.pem"; then
    rm -rf "$nssdb"
    mkdir -p "$nssdb"
    certutil -N -d "sql:$nssdb" --empty-password
    certutil -A -d "sql:$nssdb" -t "C,," -n varnick-demo-ca -i "$base/ca/ca.pem"
    cp "$base/ca/ca.pem" "$nssdb/varnick-demo-ca.pem"
fi

store_pid=
stop_store() {
    if [ -n "$store_pid" ]; then
        kill "$store_pid" 2>/dev/null || true
        wait "$store_pid" 2>/dev/null || true
    fi
}
trap stop_store EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The store's log of requests holds those of the last demo.
rm -f "$store/requests.log"
source "$support/fakestore.sh"
fakestore_start "$base/ca" "$store" 30 --demo || {
    echo "start.sh: the demo store did not start" >&2
    exit 1
}
store_pid=$fakestore_pid
host=127.0.0.1:$fakestore_port
store_ini "$host" "$base/ca/ca.pem" >"$work/store.ini"
cp -r "$root/resouses" "$work/"
echo "start.sh: demo store on https://$host (files in $base)"

cd "$work"
# Every per-user folder inside the demo's HOME, whatever the user's XDG settings.
status=0
env "${sandbox[@]}" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    "$program" "$@" || status=$?
exit "$status"
