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
# One demo at a time: a second one, while the first runs, says so and ends
# with 1 before it changes anything. SIGTERM, SIGHUP and SIGINT go on to the
# program; the store stops with the program, and by itself when this script
# is killed outright.
#
# Through sudo, in a clone that is not root's: the missing packages are
# installed as root, everything else runs as the user who called sudo, so that
# no file in the clone becomes root's.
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
deps=$([ -n "$demo" ] && echo demo || echo app)

if [ "$(id -u)" -eq 0 ] && [ "${SUDO_UID:-0}" != 0 ] && [ -n "${SUDO_USER:-}" ] &&
    [ "$(stat -c %u "$root")" != 0 ]; then
    [ -n "${VARNICK_PROGRAM:-}" ] || bash "$root/scripts/install-deps.sh" "$deps"
    echo "start.sh: started through sudo, so it builds and runs as $SUDO_USER"
    # In this process, so that signals reach the script as they did.
    exec setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups \
        env HOME="$(getent passwd "$SUDO_UID" | cut -d: -f6)" USER="$SUDO_USER" \
        LOGNAME="$SUDO_USER" bash "$root/scripts/start.sh" ${demo:+--demo} "$@"
fi

if [ -n "$demo" ]; then
    base=$root/run/demo
    mkdir -p "$base"
    # Held by this script and the program for as long as the demo runs; no
    # file of the running demo is touched before it is taken.
    exec {demo_lock}>>"$base/lock"
    if ! flock -n "$demo_lock"; then
        echo "start.sh: a demo already runs from $base; close its window first" >&2
        exit 1
    fi
fi

program=${VARNICK_PROGRAM:-}
if [ -z "$program" ]; then
    bash "$root/scripts/install-deps.sh" "$deps"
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
program_pid=
stop_store() {
    if [ -n "$store_pid" ]; then
        kill "$store_pid" 2>/dev/null || true
        wait "$store_pid" 2>/dev/null || true
    fi
}
# on_signal SIGNAL STATUS: passed on to the program once it runs; before that,
# the script ends (and stops the store).
on_signal() {
    if [ -n "$program_pid" ]; then
        kill -"$1" "$program_pid" 2>/dev/null || true
    else
        exit "$2"
    fi
}
trap stop_store EXIT
trap 'on_signal INT 130' INT
trap 'on_signal TERM 143' TERM
trap 'on_signal HUP 129' HUP

# The store's log of requests holds those of the last demo.
rm -f "$store/requests.log"
source "$support/fakestore.sh"
fakestore_start "$base/ca" "$store" 30 --demo {demo_lock}>&- || {
    echo "start.sh: the demo store did not start" >&2
    exit 1
}
store_pid=$fakestore_pid
host=127.0.0.1:$fakestore_port
store_ini "$host" "$base/ca/ca.pem" >"$work/store.ini"
cp -r "$root/resouses" "$work/"
echo "start.sh: demo store on https://$host (files in $base)"

cd "$work"
# In the background, so that the traps run while the window is open; a
# background command would otherwise start with SIGINT ignored. Every
# per-user folder inside the demo's HOME, whatever the user's XDG settings.
env --default-signal=INT "${sandbox[@]}" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    "$program" "$@" &
program_pid=$!
# wait returns early for each signal trapped; the program may still run.
while :; do
    status=0
    wait "$program_pid" || status=$?
    kill -0 "$program_pid" 2>/dev/null || break
done
exit "$status"
