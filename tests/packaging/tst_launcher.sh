#!/bin/bash
# tst_launcher.sh DEB
# Runs the launcher of the extracted package as a new user would: fresh HOME,
# started from an unrelated folder. It runs in a network namespace of its own
# (the program loads the real store's sign-in page at start) and on an X
# display of its own (it clicks and types into the window).
set -euo pipefail
deb=$(realpath "$1")

if [[ -z ${VARNICK_LAUNCHER_ISOLATED:-} ]]; then
    if ! unshare -n true 2>/dev/null; then
        echo "needs root for a network namespace of its own" >&2
        exit 77
    fi
    export VARNICK_LAUNCHER_ISOLATED=1
    exec unshare -n bash "$0" "$deb"
fi

t=$(mktemp -d "${TMPDIR:-/tmp}/varnick-launcher.XXXXXX")
pids=()
xvfb=
cleanup() {
    for p in "${pids[@]}" $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$t"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$t/display" 2>"$t/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $t/display ]] && break
    sleep 0.1
done
[[ -s $t/display ]] || fail "Xvfb did not start: $(cat "$t/xvfb.log")"
DISPLAY=:$(tr -d '[:space:]' <"$t/display")
export DISPLAY

dpkg-deb -x "$deb" "$t/root"
launcher=$t/root/usr/bin/varnick
icons=$t/root/usr/share/varnick/resouses
title='^Varnick Beta 1\.2$'

export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --disable-component-update --no-first-run"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

# new_user NAME: a fresh HOME and an empty starting folder, entered.
new_user() {
    export HOME=$t/$1/home XDG_RUNTIME_DIR=$t/$1/runtime
    mkdir -p "$HOME" "$t/$1/start"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    cd "$t/$1/start"
}

# window_of PID [SECONDS]: the program's visible main window, waited for (60 s).
# A window that goes away while xdotool looks at it ends that search with an X
# error (a program makes and drops windows while it starts): search again.
window_of() {
    local until=$((SECONDS + ${2:-60})) wid
    while ((SECONDS < until)); do
        wid=$(xdotool search --all --onlyvisible --pid "$1" --name "$title" 2>/dev/null | head -n1)
        [[ -n $wid ]] && echo "$wid" && return
        sleep 0.2
    done
}

# check_folder DIR: the per-user folder's rights and its link to the icons.
check_folder() {
    [[ -d $1 ]] || fail "$1 was not made"
    [[ $(stat -c %a "$1") == 700 ]] || fail "$1 has rights $(stat -c %a "$1")"
    [[ -L $1/resouses && $(readlink -f "$1/resouses") == "$(readlink -f "$icons")" ]] ||
        fail "$1/resouses does not lead to the installed icons"
    [[ -f $1/resouses/app.svg ]] || fail "$1/resouses/app.svg missing"
}

# Default folder: ~/.local/share/varnick; started as the menu entry says.
new_user plain
read -ra menu_command < <(sed -n 's/^Exec=//p' "$t/root/usr/share/applications/varnick.desktop")
PATH=$t/root/usr/bin:$PATH "${menu_command[@]}" &
program=$!
pids+=("$program")
wid=$(window_of "$program")
[[ -n $wid ]] || fail "no window within 60 s"
dir=$HOME/.local/share/varnick
check_folder "$dir"

# A keystroke in the include-keyword box saves the settings.
xdotool mousemove --window "$wid" 400 200 click 1
xdotool type --delay 50 k
for _ in $(seq 100); do
    grep -qx '关键词 = k' "$dir/config.ini" 2>/dev/null && break
    sleep 0.1
done
grep -qx '关键词 = k' "$dir/config.ini" 2>/dev/null || fail "no config.ini with the keyword in $dir"

# A second start for the same user shows a message and starts nothing.
"$launcher" &
second=$!
pids+=("$second")
# The launcher's own helpers come and go first; wait for the message's.
notice=
for _ in $(seq 100); do
    for child in $(pgrep -P "$second" || true); do
        [[ $(readlink "/proc/$child/exe" || true) == */varnick-running ]] && notice=$child
    done
    [[ -n $notice ]] && break
    kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
[[ -n $notice ]] || fail "the second start shows no message"
[[ -n $(window_of "$notice" 30) ]] || fail "the second start's message box is not shown"
kill "$notice"
rc=0
wait "$second" || rc=$?
((rc == 1)) || fail "the second start ended with $rc"
kill -0 "$program" || fail "the second start ended the first"
kill "$program"
wait "$program" || true

[[ -z $(ls -A "$t/plain/start") ]] || fail "written into the starting folder: $(ls -A "$t/plain/start")"
# ~/.cache/varnick holds the web engine's cache, the standard place for it.
stray=$(find "$HOME" -mindepth 1 -maxdepth 1 ! -name .local ! -name .cache -printf '%f ')
[[ -z $stray ]] || fail "written into the top of HOME: $stray"

# XDG_DATA_HOME set: the folder is made there and nowhere else.
new_user xdg
export XDG_DATA_HOME=$t/xdg/data
"$launcher" &
program=$!
pids+=("$program")
[[ -n $(window_of "$program") ]] || fail "no window within 60 s with XDG_DATA_HOME set"
check_folder "$XDG_DATA_HOME/varnick"
[[ ! -e $HOME/.local/share/varnick ]] || fail "folder made under HOME though XDG_DATA_HOME is set"
kill "$program"
wait "$program" || true
[[ -z $(ls -A "$t/xdg/start") ]] || fail "written into the starting folder: $(ls -A "$t/xdg/start")"
echo "launcher: folders, icons, settings and second start as expected"
