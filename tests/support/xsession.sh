# shellcheck shell=bash
# Sourced by the shell tests that drive the program's windows. xsession_begin
# NAME makes the scratch folder $t, removed at exit together with every
# process in pids (and the X server), and starts an X display of the test's
# own, exported as DISPLAY. The test sets title, the windows' title pattern.
# A step waits for what it expects with wait_until; where it clicks in the
# form, click_form finds the form in the window.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pids=()
xvfb=
# Also after a failed step: whatever a SIGTERM does not end within 10 s is
# killed, so that a test never waits for its own leftovers.
xsession_end() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do
        timeout 10 tail --pid="$p" -f /dev/null 2>/dev/null || kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$t"
}

# wait_until SECONDS WHAT COMMAND [ARGS...]: runs COMMAND every 0.2 s until it
# succeeds; after SECONDS the test fails, saying that WHAT did not come.
wait_until() {
    local until=$((SECONDS + $1)) what=$2
    shift 2
    until "$@"; do
        ((SECONDS < until)) || fail "$what"
        sleep 0.2
    done
}

# logged FILE PATTERN: a line of FILE matches the extended regular expression.
logged() {
    grep -qE -- "$2" "$1" 2>/dev/null
}

# ended PID: the process is gone.
ended() {
    ! kill -0 "$1" 2>/dev/null
}

xsession_begin() {
    t=$(mktemp -d "${TMPDIR:-/tmp}/varnick-$1.XXXXXX")
    trap xsession_end EXIT
    # In a network namespace of its own the X server's abstract socket is
    # private, its socket file in /tmp/.X11-unix is not: a server outside, which
    # cannot see this one, takes the same display number and removes the file
    # as it ends. A test that runs in a mount namespace of its own too sets
    # xsession_own_sockets and keeps its socket files to itself.
    if [[ -n ${xsession_own_sockets:-} ]]; then
        mkdir -p -m 1777 /tmp/.X11-unix
        mount -t tmpfs -o mode=1777 varnick-x11 /tmp/.X11-unix ||
            fail "no private /tmp/.X11-unix"
    fi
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

# popup_of PID WID: sets popup to a visible window of PID other than its main
# window WID and the windows inside it: a menu or a box. Fails (status 1)
# while there is none; for wait_until.
popup_of() {
    local w parent
    parent="Parent window id: $(printf '0x%x' "$2") "
    for w in $(timeout 10 xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        ((w == $2)) && continue
        xwininfo -children -id "$w" 2>/dev/null | grep -qF "$parent" && continue
        popup=$w
        return 0
    done
    return 1
}

# form_origin WID: sets form_x and form_y to where the main window's form
# begins, in the window's coordinates. The form's widgets stand at fixed
# places in it, but the menu and tool bars above it are as high as the fonts
# make them. The embedded browser is a window of its own, 320 x 500 pixels at
# (20, 49) of the form: it tells.
form_origin() {
    local geometry
    geometry=$(xwininfo -children -id "$1" 2>/dev/null |
        sed -n 's/.* 320x500+\(-\{0,1\}[0-9]*\)+\(-\{0,1\}[0-9]*\) .*/\1 \2/p' | head -n1)
    [[ -n $geometry ]] || fail "no embedded browser in window $1"
    read -r form_x form_y <<<"$geometry"
    form_x=$((form_x - 20))
    form_y=$((form_y - 49))
}

# click_form WID X Y [BUTTON]: a click (button 1 unless given) at (X, Y) of
# the form, as the form's own widgets give their places.
click_form() {
    form_origin "$1"
    xdotool mousemove --window "$1" $((form_x + $2)) $((form_y + $3)) click "${4:-1}"
}

# is_main_window WID: the form is 1234 pixels wide, a message box far less.
is_main_window() {
    local WIDTH=0
    eval "$(xdotool getwindowgeometry --shell "$1")"
    ((WIDTH >= 1000))
}
