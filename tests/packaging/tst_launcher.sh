#!/bin/bash
# tst_launcher.sh DEB CA_DIR WINDOW_PIXELS
# Runs the launcher of the extracted package as a new user would: fresh HOME,
# started from an unrelated folder. It runs in a network namespace of its own
# (the program loads the real store's sign-in page at start; a fake store with
# the test CA of CA_DIR serves the product list and its picture) and on an X
# display of its own (it clicks and types into the window, and looks at it
# through WINDOW_PIXELS, the tests' tool that counts a window's pixels). The
# starts that must fail run as the ordinary user nobody.
set -euo pipefail
deb=$(realpath "$1")
ca_dir=$(realpath "$2")
window_pixels=$(realpath "$3")
support=$(realpath "$(dirname "$0")/../support")

if [[ -z ${VARNICK_LAUNCHER_ISOLATED:-} ]]; then
    if ! unshare -n true 2>/dev/null; then
        echo "needs root for a network namespace of its own" >&2
        exit 77
    fi
    export VARNICK_LAUNCHER_ISOLATED=1
    # A session bus of its own, so that no program starts one for the display.
    # A mount namespace of its own for the read-only folder.
    exec unshare -n -m dbus-run-session -- bash "$0" "$deb" "$ca_dir" "$window_pixels"
fi
ip link set lo up
# The folders the test makes are the users' own, whatever umask it got.
umask 022

source "$support/xsession.sh"
source "$support/fakestore.sh"
# Its own network and mount namespaces: its X socket files too.
xsession_own_sockets=1
xsession_begin launcher
# The ordinary user reaches the package and its own folders.
chmod 755 "$t"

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

# answer_box PID ERRFILE EXPECTED CODE: PID shows a message box (its own or
# its helper's), the line "varnick: EXPECTED" went to ERRFILE, and PID ends
# with exit code CODE once the box is answered.
answer_box() {
    local pid=$1 err=$2 expected=$3 code=$4 wid= until=$((SECONDS + 30)) p rc=0
    while [[ -z $wid ]] && ((SECONDS < until)); do
        for p in "$pid" $(pgrep -P "$pid" || true); do
            wid=$(window_of "$p" 1)
            [[ -n $wid ]] && break
        done
    done
    [[ -n $wid ]] || fail "no message box for: $expected (stderr: $(cat "$err"))"
    is_main_window "$wid" && fail "a main window instead of the box for: $expected"
    grep -qxF "varnick: $expected" "$err" || fail "stderr lacks \"varnick: $expected\": $(cat "$err")"
    xdotool windowfocus --sync "$wid" key Return
    timeout 30 tail --pid="$pid" -f /dev/null || fail "the box for \"$expected\" did not close"
    wait "$pid" || rc=$?
    ((rc == code)) || fail "ended with $rc, not $code, after: $expected"
}

# check_folder DIR: the per-user folder's rights and its link to the icons.
check_folder() {
    [[ -d $1 ]] || fail "$1 was not made"
    [[ $(stat -c %a "$1") == 700 ]] || fail "$1 has rights $(stat -c %a "$1")"
    [[ -L $1/resouses && $(readlink -f "$1/resouses") == "$(readlink -f "$icons")" ]] ||
        fail "$1/resouses does not lead to the installed icons"
    [[ -f $1/resouses/app.svg ]] || fail "$1/resouses/app.svg missing"
}

# engine_left: the program's processes (its own and the web engine's) that
# still run for the current HOME.
engine_left() {
    local p
    for p in /proc/[0-9]*; do
        case $(readlink "$p/exe" 2>/dev/null) in
        "$t"/root/*/varnick | */QtWebEngineProcess) ;;
        *) continue ;;
        esac
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && echo "${p#/proc/}"
    done
    return 0
}

# Default folder: ~/.local/share/varnick; started as the menu entry says, in a
# session whose umask lets anyone write.
new_user plain
read -ra menu_command < <(sed -n 's/^Exec=//p' "$t/root/usr/share/applications/varnick.desktop")
(umask 000 && PATH=$t/root/usr/bin:$PATH exec "${menu_command[@]}") &
program=$!
pids+=("$program")
wid=$(window_of "$program")
[[ -n $wid ]] || fail "no window within 60 s"
dir=$HOME/.local/share/varnick
check_folder "$dir"
for made in "$HOME/.local" "$HOME/.local/share" "$HOME/.cache" "$HOME/.cache/varnick"; do
    [[ $(stat -c %a "$made") == 700 ]] || fail "$made made with rights $(stat -c %a "$made")"
done

# A keystroke in the include-keyword box saves the settings.
click_form "$wid" 400 170
xdotool type --delay 50 k
wait_until 10 "no config.ini with the keyword in $dir" logged "$dir/config.ini" '^关键词 = k$'
[[ $(stat -c %a "$dir/config.ini") == 644 ]] || fail "config.ini made with rights $(stat -c %a "$dir/config.ini")"

# A second start for the same user says so in a box, ends with 1 once the
# box is answered and leaves the first alone, whatever was removed from the
# folder.
rm -f "$dir/varnick.lock"
"$launcher" 2>"$t/second.err" &
second=$!
pids+=("$second")
answer_box "$second" "$t/second.err" "Varnick 已在运行，请使用已打开的窗口。" 1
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
unset XDG_DATA_HOME

# Relative XDG values are ignored, by the program too: its profile and cache
# stay in the default folders, nothing goes where the values lead.
new_user relative
XDG_DATA_HOME=../../../../../escape XDG_CACHE_HOME=cache "$launcher" &
program=$!
pids+=("$program")
[[ -n $(window_of "$program") ]] || fail "no window within 60 s with relative XDG values"
dir=$HOME/.local/share/varnick
for _ in $(seq 100); do
    [[ -d $dir/QtWebEngine && -d $HOME/.cache/varnick/QtWebEngine ]] && break
    sleep 0.1
done
kill "$program"
wait "$program" || true
[[ -d $dir/QtWebEngine ]] || fail "the web engine's profile is not in $dir: $(find "$t/relative" -name QtWebEngine)"
[[ -d $HOME/.cache/varnick/QtWebEngine ]] || fail "the web engine's cache is not in ~/.cache/varnick"
[[ ! -e $t/escape && ! -e $dir/escape && ! -e $dir/cache ]] || fail "a relative XDG value was used"
[[ -z $(ls -A "$t/relative/start") ]] || fail "written into the starting folder"

# A folder that cannot be written still runs the program.
new_user readonly
mkdir "$t/readonly/folder"
mount -t tmpfs -o size=1m,mode=700 varnick-ro "$t/readonly/folder"
mount -o remount,ro "$t/readonly/folder"
(cd "$t/readonly/folder" && exec "$t/root/usr/libexec/varnick/varnick") &
program=$!
pids+=("$program")
wid=$(window_of "$program")
[[ -n $wid ]] && is_main_window "$wid" || fail "no main window in a read-only folder"
kill "$program"
wait "$program" || true
# The web engine's processes, which share its working folder, end soon after.
for _ in $(seq 100); do
    [[ -z $(engine_left) ]] && break
    sleep 0.1
done
umount -l "$t/readonly/folder"

# The user's browser, opened through the row menu, outlives the window; the
# next start still opens a window.
new_user browser
dir=$HOME/.local/share/varnick
mkdir -p "$dir" "$t/store" "$t/bin"
fakestore_start "$ca_dir" "$t/store" 10 || fail "the fake store did not start"
pids+=("$fakestore_pid")
store_ini "127.0.0.1:$fakestore_port" "$ca_dir/ca.pem" >"$dir/store.ini"
# Only the first category box, 数码家电 (code 3), ticked.
printf '%s\n' '[保留]' '关键词 = ' '开关 = 0' '' '[排除]' '关键词 = ' '开关 = 0' '' \
    '[排序]' '方式 = -2' '' '[分类]' '选择 = [2, 0, 0, 0]' '' >"$dir/config.ini"
list=/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/getFreeTabData-1-103--1-1000.jsonp
product='{"applyId":0,"productName":"耳机","refPrice":"9.9","totalCopyNumSum":5,"sellPoint":"好","productImg400":"//127.0.0.1:'$fakestore_port'/pic.png","productId":123}'
python3 -c 'import json, sys; print(json.dumps({sys.argv[1]: {
    "headers": {"Content-Type": "application/javascript; charset=utf-8"},
    "body": "getFreeTabData({\"data\":{\"productBriefInfoDTOList\":[%s]}})" % sys.argv[2]},
    "/pic.png": {"headers": {"Content-Type": "image/png"}, "body_file": "pic.png"}}))' \
    "$list" "$product" >"$t/store/routes.json"
# One of the demo's pictures, a light disc of one colour (#fffaeb) on a blue
# fade, with a text chunk whose check sum is wrong: the decoder warns of it on
# its standard error and shows the picture.
python3 -c 'import struct, sys; sys.path.insert(0, sys.argv[1]); import demostore
png = demostore.picture("3", 0)
at = png.index(b"IDAT") - 4
text = b"Comment\0made by the test"
png = png[:at] + struct.pack(">I", len(text)) + b"tEXt" + text + b"\0\0\0\0" + png[at:]
open(sys.argv[2], "wb").write(png)' "$support" "$t/store/pic.png"
# The desktop's opener, as the browser it starts: it stays, with every
# descriptor it is given.
printf '%s\n' '#!/bin/sh' "echo \$\$ >'$t/browser.pid'" 'exec sleep 600' >"$t/bin/xdg-open"
chmod +x "$t/bin/xdg-open"
# Its standard error a file, as a desktop session's log is.
PATH=$t/bin:$PATH "$launcher" 2>>"$t/session-errors" &
program=$!
pids+=("$program")
wid=$(window_of "$program")
[[ -n $wid ]] || fail "no window within 60 s for the browser's user"
# "获取列表", then "在网页中查看" in the menu of the table's first row.
click_form "$wid" 1174 309
wait_until 20 "the product list was not fetched" logged "$t/store/requests.log" getFreeTabData
# The menu, once the table holds the row.
row_menu() {
    popup_of "$program" "$wid" && return
    click_form "$wid" 600 318 3
    sleep 0.5
    popup_of "$program" "$wid"
}
wait_until 30 "no menu for the table's first row" row_menu
xdotool key Down Down Return
wait_until 10 "the row menu opened no browser" test -s "$t/browser.pid"
browser=$(cat "$t/browser.pid")
pids+=("$browser")
for _ in $(seq 100); do
    [[ $(cat "/proc/$browser/comm") == sleep ]] && break
    sleep 0.1
done
# Standard input from /dev/null, output and error: nothing of the program's.
fds=$(ls "/proc/$browser/fd" | sort -n | tr '\n' ' ')
[[ $fds == "0 1 2 " ]] || fail "the browser holds the descriptors $fds"
[[ $(readlink "/proc/$browser/fd/0") == /dev/null ]] || fail "the browser reads $(readlink "/proc/$browser/fd/0")"
# The row chosen by the right click shows its picture, decoded by the installed
# helper: the disc alone covers thousands of pixels of the preview.
disc=$("$window_pixels" "$wid" '#fffaeb') || fail "the window could not be looked at"
((disc > 1000)) || fail "the row's picture does not show in the preview ($disc pixels of its disc)"
kill "$program"
wait "$program" || true
kill -0 "$browser" || fail "the browser ended with the program"
# The web engine's processes end with the window, though the browser runs on.
for _ in $(seq 100); do
    [[ -z $(engine_left) ]] && break
    sleep 0.1
done
[[ -z $(engine_left) ]] || fail "the program's processes outlive the window: $(engine_left)"
"$launcher" &
program=$!
pids+=("$program")
wid=$(window_of "$program")
[[ -n $wid ]] && is_main_window "$wid" || fail "no window while the browser that the program opened runs"
kill "$program"
wait "$program" || true

# The starts that cannot go on, as an ordinary user: each says why in a box
# and on stderr and ends with 2. Another user's folders, which anyone may
# write into, stay as they are.
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
other=$t/other/varnick
mkdir -p "$other"
chown -R 4242:4242 "$t/other"
chmod 777 "$other"
not_utf8=$'\xff\xfe'
replaced=$'\xef\xbf\xbd\xef\xbf\xbd'
# How Qt shows the bytes of the rows below: a replacement character each.
fffd=$'\xef\xbf\xbd'
declare -A shown_as=([home-beyond-unicode]=$fffd$fffd$fffd$fffd
    [home-five-bytes]=$fffd$fffd$fffd$fffd$fffd)
for name in no-home home-relative home-not-utf8 home-beyond-unicode home-five-bytes data-is-file \
    data-is-root data-not-writable data-too-long data-shared cache-shared other-owned other-linked \
    link-of-other home-link-of-other dangling; do
    new_user "$name"
    chown -R nobody:nogroup "$t/$name"
    dir=$HOME/.local/share/varnick
    run=(HOME="$HOME")
    case $name in
    no-home)
        run=(-u HOME)
        why="HOME（用户的主文件夹）未设置或不是绝对路径。"
        ;;
    home-relative)
        run=(HOME=home)
        why="HOME（用户的主文件夹）未设置或不是绝对路径。"
        ;;
    home-not-utf8)
        "${as_user[@]}" mkdir "$HOME-$not_utf8"
        run=(HOME="$HOME-$not_utf8")
        why="路径 $HOME-$replaced 不是有效的 UTF-8，程序无法使用这个文件夹。"
        ;;
    home-beyond-unicode | home-five-bytes)
        # Past U+10FFFF, and a 5-byte form: both invalid for the program.
        bad=$'\xf4\x90\x80\x80'
        [[ $name == home-five-bytes ]] && bad=$'\xf8\x88\x80\x80\x80'
        "${as_user[@]}" mkdir "$HOME-$bad"
        run=(HOME="$HOME-$bad")
        why="路径 $HOME-${shown_as[$name]} 不是有效的 UTF-8，程序无法使用这个文件夹。"
        ;;
    data-is-file)
        touch "$t/$name/file"
        run+=(XDG_DATA_HOME="$t/$name/file")
        why="无法创建文件夹 $t/$name/file/varnick：$t/$name/file 不是文件夹。"
        ;;
    data-is-root)
        run+=(XDG_DATA_HOME=/)
        why="无法创建文件夹 /varnick：没有写入 / 的权限。"
        ;;
    data-not-writable)
        mkdir -m 755 "$t/$name/shared"
        run+=(XDG_DATA_HOME="$t/$name/shared")
        why="无法创建文件夹 $t/$name/shared/varnick：没有写入 $t/$name/shared 的权限。"
        ;;
    data-too-long)
        # Spaces let the box wrap the name.
        long=$t/$name/$(printf 'aaaaaaaaa %.0s' $(seq 420))
        run+=(XDG_DATA_HOME="$long")
        why="路径 $long/varnick 过长，系统无法使用。"
        ;;
    data-shared | cache-shared)
        # Another user's folder that anyone may write: nothing is made there.
        mkdir -m 777 "$t/$name/shared"
        chown 4242:4242 "$t/$name/shared"
        [[ $name == data-shared ]] && run+=(XDG_DATA_HOME="$t/$name/shared")
        [[ $name == cache-shared ]] && run+=(XDG_CACHE_HOME="$t/$name/shared")
        why="无法使用文件夹 $t/$name/shared/varnick：其他用户可以改动 $t/$name/shared 中的内容。"
        ;;
    link-of-other)
        # Another user's link, to the user's own folder, which stays as it is.
        "${as_user[@]}" mkdir -p "$(dirname "$dir")" "$t/$name/docs"
        ln -s "$t/$name/docs" "$dir"
        chown -h 4242:4242 "$dir"
        why="文件夹 $dir 属于其他用户。"
        ;;
    home-link-of-other)
        ln -s "$HOME" "$t/$name/home-link"
        chown -h 4242:4242 "$t/$name/home-link"
        run=(HOME="$t/$name/home-link")
        why="文件夹 $t/$name/home-link 属于其他用户。"
        ;;
    other-owned)
        "${as_user[@]}" mkdir -p "$(dirname "$dir")"
        mkdir -m 777 "$dir"
        chown 4242:4242 "$dir"
        why="文件夹 $dir 属于其他用户。"
        ;;
    other-linked)
        "${as_user[@]}" mkdir -p "$(dirname "$dir")"
        "${as_user[@]}" ln -s "$other" "$dir"
        why="文件夹 $dir 属于其他用户。"
        ;;
    dangling)
        "${as_user[@]}" mkdir -p "$(dirname "$dir")"
        "${as_user[@]}" ln -s "$t/$name/gone" "$dir"
        why="$dir 不是文件夹，也不是指向文件夹的链接。"
        ;;
    esac
    "${as_user[@]}" env "${run[@]}" "$launcher" 2>"$t/$name/stderr" &
    program=$!
    pids+=("$program")
    answer_box "$program" "$t/$name/stderr" "Varnick 无法启动：$why" 2
done
[[ -z $(ls -A "$other") && $(stat -c %a "$other") == 777 ]] || fail "another user's folder changed"
dir=$t/other-owned/home/.local/share/varnick
[[ -z $(ls -A "$dir") && $(stat -c %a "$dir") == 777 ]] || fail "another user's folder in HOME changed"
[[ -z $(ls -A "$t/home-not-utf8/home-$not_utf8") && ! -e $t/home-not-utf8/home-$replaced ]] ||
    fail "written for a HOME that is not UTF-8"
for name in data-shared cache-shared; do
    [[ -z $(ls -A "$t/$name/shared") ]] || fail "written into another user's folder: $(ls -A "$t/$name/shared")"
done
[[ $(stat -c %a "$t/link-of-other/docs") == 755 ]] || fail "the folder another user's link leads to changed"

echo "launcher: folders, icons, settings, second start, lock and failed starts as expected"
