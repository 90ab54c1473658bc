#!/bin/bash
# tst_start.sh SOURCE_DIR PROGRAM WINDOW_PIXELS
# scripts/start.sh as root, as a newcomer on a fresh machine runs it: with the
# web engine's sandbox turned off for that run the window opens; the program
# started as root with the sandbox on says why in a box and ends with 2; with
# --demo a fetch fills the table from the demo store and an application
# clicks through its trial pages, and the user's own HOME and ./run stay as
# they were. A second demo while one runs changes nothing of it; SIGTERM,
# SIGHUP and SIGINT to start.sh end the program and the store, and the store
# ends by itself when start.sh is killed; through sudo it runs as the user.
# PROGRAM is the program of this build tree, so
# that start.sh neither installs nor builds (VARNICK_PROGRAM); WINDOW_PIXELS,
# the tests' tool that counts a window's pixels, looks at what it shows (the
# row's picture in the preview). It runs in a
# network namespace of its own where it can (the real store out of reach),
# and on an X display of its own.
set -euo pipefail
source_dir=$(realpath "$1")
program=$(realpath "$2")
window_pixels=$(realpath "$3")

if [[ -z ${VARNICK_START_ISOLATED:-} ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "needs root: it checks the starts as root" >&2
        exit 77
    fi
    # Without a namespace of its own the first start merely reaches for the
    # real store's sign-in page.
    if unshare -n -m true 2>/dev/null; then
        export VARNICK_START_ISOLATED=namespace
        exec unshare -n -m dbus-run-session -- bash "$0" "$@"
    fi
    export VARNICK_START_ISOLATED=display
    exec dbus-run-session -- bash "$0" "$@"
fi
if [[ $VARNICK_START_ISOLATED == namespace ]]; then
    ip link set lo up
    xsession_own_sockets=1
fi

source "$source_dir/tests/support/xsession.sh"
xsession_begin start

# A copy of the scripts, icons and the demo's store, so that start.sh makes
# its run/ here.
repo=$t/repo
mkdir -p "$repo/scripts" "$repo/tests"
cp "$source_dir/scripts/start.sh" "$repo/scripts/"
cp -r "$source_dir/resouses" "$repo/"
cp -r "$source_dir/tests/support" "$repo/tests/"
export VARNICK_PROGRAM=$program
requests=$repo/run/demo/store/requests.log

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
    wait_until 30 "no request for $1 reached the demo store" logged "$requests" "$1"
}

# start_demo NAME [SIGNAL]: start.sh --demo in the background, as started from
# a terminal (SIGINT as the terminal leaves it), its output in $t/NAME.out and
# $t/NAME.err; sets demo (start.sh), program_pid, store_pid and wid (the main
# window), once the window shows.
start_demo() {
    env --default-signal=INT "$repo/scripts/start.sh" --demo >"$t/$1.out" 2>"$t/$1.err" &
    demo=$!
    pids+=("$demo")
    program_pid=
    wait_until 30 "start.sh --demo started no program: $(cat "$t/$1.out" "$t/$1.err")" demo_program
    pids+=("$program_pid")
    wid=$(window_of "$program_pid")
    [[ -n $wid ]] && is_main_window "$wid" || fail "no window for the demo: $(cat "$t/$1.err")"
    store_pid=$(pgrep -P "$demo" -f fakestore.py || true)
    [[ -n $store_pid ]] || fail "no demo store beside the program"
    pids+=("$store_pid")
}
demo_program() {
    program_pid=$(pgrep -P "$demo" -x varnick || true)
    [[ -n $program_pid ]]
}

# select_first_row: a click on the table's first row, which shows its picture,
# fetched from the demo store; false while the table is still empty.
select_first_row() {
    click_form "$wid" 600 318
    sleep 0.5
    logged "$requests" '/demo/pic/[0-9]+\.png'
}

# row_menu: the first row's menu, open; false while it has not come.
row_menu() {
    popup_of "$program_pid" "$wid" && return
    click_form "$wid" 600 318 3
    sleep 0.5
    popup_of "$program_pid" "$wid"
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
start_demo demo
wait_for_request /ids/login

# A second demo while the first runs says so in one line and ends at once,
# touching nothing of the first: its store.ini, its log (which the first
# demo's window may still add to) and its store.
cp "$repo/run/demo/work/store.ini" "$t/store.ini.first"
cp "$requests" "$t/requests.first"
rc=0
timeout 60 env --default-signal=INT "$repo/scripts/start.sh" --demo >"$t/second.out" 2>"$t/second.err" ||
    rc=$?
((rc == 1)) || fail "a second demo ended with $rc, not 1: $(cat "$t/second.out" "$t/second.err")"
[[ ! -s $t/second.out && $(grep -c . "$t/second.err") == 1 ]] &&
    grep -q "a demo already runs" "$t/second.err" ||
    fail "a second demo did not say so in one line: $(cat "$t/second.out" "$t/second.err")"
cmp -s "$t/store.ini.first" "$repo/run/demo/work/store.ini" ||
    fail "a second demo changed the first one's store.ini"
cmp -s -n "$(stat -c %s "$t/requests.first")" "$t/requests.first" "$requests" ||
    fail "a second demo changed the first one's request log"
[[ $(pgrep -c -x varnick -P "$demo") == 1 ]] && kill -0 "$store_pid" ||
    fail "the first demo's program or store went with the second demo"

# "获取列表" with every category ticked (the form's default), then the first
# row of the filled table: its picture comes from the demo store.
click_form "$wid" 1174 309
wait_for_request getFreeTabData-1-104
wait_until 30 "no row of the demo's table to select" select_first_row
# The picture shows, decoded by the helper beside the program, though the
# program's standard error is a file: the demo's pictures have a light disc of
# one colour that alone covers thousands of pixels of the preview.
"$window_pixels" --until 1000 "$wid" '#fffaeb' >/dev/null ||
    fail "the first row's picture does not show in the preview: $(tail -n 3 "$t/demo.err")"
# "申请此项" in the row's menu: the page scripts click through the demo's trial
# pages to the last button.
wait_until 30 "no menu for the table's first row" row_menu
xdotool key Down Return
wait_for_request 'cls=fixed_order_submit'

close "$program_pid"
wait_until 30 "start.sh --demo did not end with the window" ended "$demo"
wait_until 10 "the demo store outlived the window" ended "$store_pid"

[[ -z $(ls -A "$HOME") ]] || fail "the demo wrote into the user's HOME: $(ls -A "$HOME")"
[[ $(cd "$repo/run" && sha256sum config.ini cookie.txt) == "$run_before" ]] ||
    fail "the demo touched ./run's config.ini or cookie.txt"
certutil -L -d "sql:$repo/run/demo/home/.pki/nssdb" | grep -q varnick-demo-ca ||
    fail "the demo's CA is not in the demo's NSS database"

# A signal to start.sh, as a closed terminal or Ctrl-C sends it, ends the
# window and the store with it.
for signal in TERM HUP INT; do
    start_demo "signal-$signal"
    kill -"$signal" "$demo"
    wait_until 30 "start.sh did not end on SIG$signal" ended "$demo"
    wait_until 30 "the program outlived SIG$signal to start.sh" ended "$program_pid"
    wait_until 10 "the demo store outlived SIG$signal to start.sh" ended "$store_pid"
done

# start.sh killed outright: the store notices and ends; the window stays
# until the user closes it.
start_demo killed
kill -KILL "$demo"
wait_until 10 "the demo store outlived start.sh" ended "$store_pid"
kill -0 "$program_pid" || fail "the window went with start.sh"
close "$program_pid"

# Through sudo in a user's clone: the demo is made afresh and run as that
# user, and no file in the clone is root's. The program here only says who it runs as.
chmod 755 "$t"
rm -rf "$repo/run/demo"
printf '%s\n' '#!/bin/sh' 'id -u >program.uid' >"$t/uid-program"
chmod 755 "$t/uid-program"
chown -R nobody:nogroup "$repo"
rc=0
SUDO_USER=nobody SUDO_UID=$(id -u nobody) SUDO_GID=$(id -g nobody) VARNICK_PROGRAM=$t/uid-program \
    timeout 120 "$repo/scripts/start.sh" --demo >"$t/sudo.out" 2>"$t/sudo.err" || rc=$?
((rc == 0)) || fail "start.sh through sudo ended with $rc: $(cat "$t/sudo.out" "$t/sudo.err")"
grep -q "runs as nobody" "$t/sudo.out" || fail "start.sh through sudo did not say as whom it runs"
[[ $(cat "$repo/run/demo/work/program.uid" 2>/dev/null) == "$(id -u nobody)" ]] ||
    fail "the program did not run as the user who called sudo"
root_owned=$(find "$repo" -user root -printf '%P ')
[[ -z $root_owned ]] || fail "root's files in the user's clone: $root_owned"

echo "start: window as root, box with the sandbox on, demo fetch in a HOME of its own," \
    "one demo at a time, signals passed on, store ends with start.sh, sudo runs as the user"
