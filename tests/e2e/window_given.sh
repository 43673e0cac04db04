#!/usr/bin/env bash
# The window host draws into a window it is given, as a screen saver's hack
# does: --window-id names one (made here, as xscreensaver's daemon or its
# settings dialog makes one), --root takes the one XSCREENSAVER_WINDOW
# names, else the root window. The picture fills the window at 4:3 exactly
# as the headless host scales it to that size, follows the window's size,
# no key and no redirected input ends it, SIGTERM ends it with 143, and the
# window's destruction ends it.
source "$(dirname "$0")/window_common.bash"
require_tools convert compare
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip_or_fail "python3-xlib is not installed (bash scripts/install-deps)"
start_xvfb 1400x1050

# wait_for_picture X Y WIDTH HEIGHT WHAT: waits until the screen at that
# place shows what the headless host writes at --size WIDTHxHEIGHT.
wait_for_picture() {
    local x=$1 y=$2 width=$3 height=$4 what=$5
    "$binary" --headless --iterations 3000 --size "${width}x${height}" --screenshot "$work/expected.png" \
        </dev/null >/dev/null 2>&1 || fail "the headless host could not write its screenshot"
    local deadline=$(( $(now_ms) + 15000 )) differing=""
    while :; do
        intro_running || { wait_for_exit 1000; fail "$what: the intro ended (status $exit_status)"; }
        screenshot "$work/screen.png"
        convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/shown.png"
        differing=$(differing_pixels "$work/shown.png" "$work/expected.png")
        [ "$differing" != 0 ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "$what: $differing pixels differ from the picture at ${width}x${height}"
        sleep 0.1
    done
    echo "$what: the window shows the ${width}x${height} picture exactly"
}

# wait_for_drawn X Y WIDTH HEIGHT WHAT: waits until the intro has drawn all
# of the test window at that place (a size too small for the headless host
# to compare with): not a pixel of its own colour left, and the banner's
# colours in it.
wait_for_drawn() {
    local x=$1 y=$2 width=$3 height=$4 what=$5
    local deadline=$(( $(now_ms) + 15000 )) left="" coloured=""
    while :; do
        intro_running || { wait_for_exit 1000; fail "$what: the intro ended (status $exit_status)"; }
        screenshot "$work/screen.png"
        convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/shown.png"
        left=$(convert "$work/shown.png" -fill black +opaque '#123456' -fill white -opaque '#123456' \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
        coloured=$(convert "$work/shown.png" -colorspace HSL -channel G -separate -threshold 50% \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
        [ "$left" != 0 ] || [ "$coloured" -lt 20 ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "$what: $left pixels of the window's own colour left, $coloured coloured ones"
        sleep 0.1
    done
    echo "$what: the intro drew all of the ${width}x${height} window ($coloured coloured pixels)"
}

start_test_window() {
    coproc helper { exec /usr/bin/python3 "$tests_dir/e2e/x_test_window.py" "$@"; }
    read -r -t 10 test_window <&"${helper[0]}" || fail "the test window did not appear"
}

helper_command() {
    echo "$1" >&"${helper[1]}"
    local answer
    read -r -t 10 answer <&"${helper[0]}" || fail "the test window did not answer '$1'"
}

# A small window, as the settings dialog's preview is; keys and redirected
# input go nowhere.
start_test_window 100 80 320 240
printf 'q\n' >"$work/input"
start_intro "$work/input" --window-id "$test_window" --speed 0 --start-at 3000
wait_for_drawn 100 80 320 240 "--window-id, 320x240"
xdotool key --window "$((test_window))" q Escape >/dev/null 2>&1 || true
expect_running 500 "a key sent to the given window"

# It follows the window's size.
helper_command "resize 800 600"
wait_for_picture 100 80 800 600 "resized to 800x600"
# A window of another shape holds the 4:3 picture, centred on black.
helper_command "resize 900 480"
wait_for_picture 230 80 640 480 "resized to 900x480"
wait_for_drawn 100 80 900 480 "resized to 900x480"

sent=$(now_ms)
kill -TERM "$intro_pid"
wait_for_exit 2000
expect_clean_end "SIGTERM" 143
echo "SIGTERM: ended after $(( exit_ms - sent )) ms with status $exit_status"

# --root takes the window XSCREENSAVER_WINDOW names, in hex or in decimal.
for id in "$test_window" "$((test_window))"; do
    XSCREENSAVER_WINDOW=$id start_intro /dev/null --root --speed 0 --start-at 3000
    wait_for_picture 230 80 640 480 "--root with XSCREENSAVER_WINDOW=$id"
    kill -TERM "$intro_pid"
    wait_for_exit 2000
    expect_clean_end "SIGTERM with XSCREENSAVER_WINDOW=$id" 143
done

# The window's destruction ends the run the normal way.
start_intro /dev/null -window-id "$test_window" --speed 0 --start-at 3000
wait_for_picture 230 80 640 480 "-window-id"
helper_command "destroy"
wait_for_exit 5000
expect_clean_end "the given window destroyed"
exec {helper[1]}>&-

# Without XSCREENSAVER_WINDOW, --root draws on the whole screen.
env -u XSCREENSAVER_WINDOW "$binary" -root --speed 0 --start-at 3000 </dev/null >"$work/stdout" 2>"$work/stderr" &
intro_pid=$!
wait_for_picture 0 0 1400 1050 "-root on the root window"
kill -TERM "$intro_pid"
wait_for_exit 2000
expect_clean_end "SIGTERM on the root window" 143

# A window id that names no window, or a bad XSCREENSAVER_WINDOW, is said.
for case in "--window-id 0x3fffff0" "--root"; do
    status=0
    # shellcheck disable=SC2086
    XSCREENSAVER_WINDOW=nonsense timeout 20 "$binary" $case </dev/null >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "$case with no such window: status $status, not 1"
    grep -q '^bbs-intro: cannot open a window: ' "$work/stderr" || fail "$case with no such window: no reason given"
done
echo "PASS"
