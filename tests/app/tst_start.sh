#!/bin/bash
# tst_start.sh SOURCE_DIR PROGRAM
# scripts/start.sh as root, as a newcomer on a fresh machine runs it: with the
# web engine's sandbox turned off for that run the window opens; the program
# started as root with the sandbox on says why in a box and ends with 2; with
# --demo a fetch fills the table from the demo store and an application
# clicks through its trial pages, and the user's own HOME and ./run stay as
# they were. PROGRAM is the program of this build tree, so
# that start.sh neither installs nor builds (VARNICK_PROGRAM). It runs in a
# network namespace of its own where it can (the real store out of reach),
# and on an X display of its own.
set -euo pipefail
source_dir=$(realpath "$1")
program=$(realpath "$2")

if [[ -z ${VARNICK_START_ISOLATED:-} ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "needs root: it checks the starts as root" >&2
        exit 77
    fi
    # Without a namespace of its own the first start merely reaches for the
    # real store's sign-in page.
    if unshare -n true 2>/dev/null; then
        export VARNICK_START_ISOLATED=namespace
        exec unshare -n dbus-run-session -- bash "$0" "$@"
    fi
    export VARNICK_START_ISOLATED=display
    exec dbus-run-session -- bash "$0" "$@"
fi
[[ $VARNICK_START_ISOLATED == namespace ]] && ip link set lo up

source "$source_dir/tests/support/xsession.sh"
xsession_begin start

# A copy of the scripts and icons, so that start.sh makes its run/ here; the
# fake store and the CA script are the project's own.
repo=$t/repo
mkdir -p "$repo/scripts" "$repo/tests"
cp "$source_dir/scripts/start.sh" "$repo/scripts/"
cp -r "$source_dir/resouses" "$repo/"
ln -s "$source_dir/tests/support" "$repo/tests/support"
export VARNICK_PROGRAM=$program

unset QTWEBENGINE_DISABLE_SANDBOX XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --no-first-run"
title='^Varnick Beta 1\.2$'

# new_home NAME: a fresh, empty HOME.
new_home() {
    export HOME=$t/$1 XDG_RUNTIME_DIR=$t/$1-runtime
    mkdir -p "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# close PID: the window goes and the program ends.
close() {
    kill "$1"
    wait "$1" || true
}

# wait_for_request PATTERN: the demo store was asked for a target matching it.
wait_for_request() {
    local log=$repo/run/demo/store/requests.log
    for _ in $(seq 150); do
        grep -q "$1" "$log" 2>/dev/null && return
        sleep 0.2
    done
    fail "no request for $1 reached the demo store"
}

# As root, start.sh turns the sandbox off for its run, says so, and the
# window opens.
new_home root
"$repo/scripts/start.sh" >"$t/start.out" 2>"$t/start.err" &
start=$!
pids+=("$start")
wid=$(window_of "$start")
[[ -n $wid ]] || fail "no window from start.sh as root: $(cat "$t/start.out" "$t/start.err")"
is_main_window "$wid" || fail "start.sh as root showed a box, not the window: $(cat "$t/start.err")"
[[ $(grep -c . "$t/start.out") == 1 ]] && grep -q "sandbox is off" "$t/start.out" ||
    fail "start.sh did not say in one line that the sandbox is off: $(cat "$t/start.out")"
close "$start"
[[ -f $repo/run/resouses/app.svg ]] || fail "start.sh did not run the program in ./run"

# The program itself as root with the sandbox on: a box, stderr, exit 2, and
# no web engine started.
mkdir -p "$t/plain"
cd "$t/plain"
"$program" 2>"$t/plain.err" &
plain=$!
pids+=("$plain")
wid=$(window_of "$plain" 30)
[[ -n $wid ]] || fail "no box as root with the sandbox on (stderr: $(cat "$t/plain.err"))"
is_main_window "$wid" && fail "the main window opened as root with the sandbox on"
grep -q "^varnick: Varnick 无法启动：.*QTWEBENGINE_DISABLE_SANDBOX=1" "$t/plain.err" ||
    fail "stderr does not say why: $(cat "$t/plain.err")"
[[ -z $(pgrep -P "$plain" QtWebEngineProc || true) ]] || fail "the web engine started before the box"
[[ ! -e varnick.lock ]] || fail "the lock was taken before the box"
xdotool windowfocus --sync "$wid" key Return
timeout 30 tail --pid="$plain" -f /dev/null || fail "the box did not close"
rc=0
wait "$plain" || rc=$?
((rc == 2)) || fail "ended with $rc, not 2, as root with the sandbox on"

# The variable set to nothing turns the engine's sandbox off all the same.
QTWEBENGINE_DISABLE_SANDBOX='' "$program" 2>"$t/empty.err" &
empty=$!
pids+=("$empty")
wid=$(window_of "$empty")
[[ -n $wid ]] && is_main_window "$wid" ||
    fail "no window with QTWEBENGINE_DISABLE_SANDBOX set to nothing: $(cat "$t/empty.err")"
close "$empty"

# The demo: its own store, HOME and working folder; the user's HOME and
# ./run, with the user's settings and cookies, are left alone.
printf '%s\n' '[保留]' '关键词 = 耳机' >"$repo/run/config.ini"
printf '%s\n' 'sid=the-users-own' >"$repo/run/cookie.txt"
run_before=$(cd "$repo/run" && sha256sum config.ini cookie.txt)
new_home user
"$repo/scripts/start.sh" --demo >"$t/demo.out" 2>"$t/demo.err" &
demo=$!
pids+=("$demo")
for _ in $(seq 150); do
    program_pid=$(pgrep -P "$demo" -x varnick || true)
    [[ -n $program_pid ]] && break
    sleep 0.2
done
[[ -n $program_pid ]] || fail "start.sh --demo started no program: $(cat "$t/demo.out" "$t/demo.err")"
pids+=("$program_pid")
wid=$(window_of "$program_pid")
[[ -n $wid ]] && is_main_window "$wid" || fail "no window for the demo: $(cat "$t/demo.err")"
store_pid=$(pgrep -P "$demo" -f fakestore.py)
[[ -n $store_pid ]] || fail "no demo store beside the program"
wait_for_request /ids/login

# "获取列表" with every category ticked (the form's default), then the first
# row of the filled table: its picture comes from the demo store.
bar=30
xdotool mousemove --window "$wid" 1174 $((294 + bar)) click 1
wait_for_request getFreeTabData-1-104
sleep 2
xdotool mousemove --window "$wid" 600 $((330 + bar)) click 1
wait_for_request '/demo/pic/[0-9]*\.png'
# "申请此项" in the row's menu: the page scripts click through the demo's trial
# pages to the last button.
xdotool mousemove --window "$wid" 600 $((330 + bar)) click 3
sleep 1
xdotool key Down Return
wait_for_request 'cls=fixed_order_submit'

close "$program_pid"
timeout 30 tail --pid="$demo" -f /dev/null || fail "start.sh --demo did not end with the window"
kill -0 "$store_pid" 2>/dev/null && fail "the demo store outlived the window"

[[ -z $(ls -A "$HOME") ]] || fail "the demo wrote into the user's HOME: $(ls -A "$HOME")"
[[ $(cd "$repo/run" && sha256sum config.ini cookie.txt) == "$run_before" ]] ||
    fail "the demo touched ./run's config.ini or cookie.txt"
certutil -L -d "sql:$repo/run/demo/home/.pki/nssdb" | grep -q varnick-demo-ca ||
    fail "the demo's CA is not in the demo's NSS database"

echo "start: window as root, box with the sandbox on, demo fetch in a HOME of its own"
