# shellcheck shell=bash
# Sourced by the shell tests that drive the program's windows. xsession_begin
# NAME makes the scratch folder $t, removed at exit together with every
# process in pids (and the X server), and starts an X display of the test's
# own, exported as DISPLAY. The test sets title, the windows' title pattern.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pids=()
xvfb=
xsession_end() {
    for p in "${pids[@]}" $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$t"
}

xsession_begin() {
    t=$(mktemp -d "${TMPDIR:-/tmp}/varnick-$1.XXXXXX")
    trap xsession_end EXIT
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$t/display" 2>"$t/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [[ -s $t/display ]] && break
        sleep 0.1
    done
    [[ -s $t/display ]] || fail "Xvfb did not start: $(cat "$t/xvfb.log")"
    DISPLAY=:$(tr -d '[:space:]' <"$t/display")
    export DISPLAY
}

# window_of PID [SECONDS]: a visible window of the program's title (the main
# window or a message box), waited for (60 s), or nothing once PID has ended.
# A window that goes away while xdotool looks at it ends that search with an X
# error (a program makes and drops windows while it starts): search again.
window_of() {
    local until=$((SECONDS + ${2:-60})) wid
    while ((SECONDS < until)); do
        wid=$(timeout 10 xdotool search --all --onlyvisible --pid "$1" --name "$title" 2>/dev/null |
            head -n1)
        [[ -n $wid ]] && echo "$wid" && return
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
}

# is_main_window WID: the form is 1234 pixels wide, a message box far less.
is_main_window() {
    local WIDTH=0
    eval "$(xdotool getwindowgeometry --shell "$1")"
    ((WIDTH >= 1000))
}
