#!/usr/bin/env bash
# Standard input an open pipe that says nothing, with the intro in a
# window: the first poll waits for a byte or the end of the
# input, but the window is not frozen meanwhile:
# - made larger (with no window manager about, so that the window's place
#   on the screen is plain), it is drawn again at its new size (a
#   screenshot at exactly twice the raster, nearest filter, gives back the
#   set-up's picture pixel for pixel, as the headless host draws it with no
#   iteration);
# - under a window manager, its close ends the run, status 0;
# - SIGTERM ends it, status 143;
# - the X server going away ends it by itself, not at some later signal
#   (status 1, as for any window whose display is lost).
source "$(dirname "$0")/window_common.bash"
require_tools import convert compare
start_xvfb
headless_picture 0 "$work/headless-0.png"
mkfifo "$work/pipe"

# start_waiting: the intro at 640x350 with the pipe held open (for reading
# too, so that opening does not wait) and silent.
start_waiting() {
    exec 4<>"$work/pipe"
    start_intro "$work/pipe" --window 640x350 --aspect square --filter nearest
    wait_for_window
    expect_running 300 "waiting for input"
}

for ending in resize close TERM; do
    [ "$ending" != close ] || start_window_manager
    start_waiting
    case $ending in
    resize)
        # Moved first, so that all of it stays on the screen.
        xdotool windowmove "$window" 0 0
        xdotool windowsize "$window" 1280 700
        deadline=$(( $(now_ms) + 30000 ))
        while :; do
            window_geometry
            if [ "$win_width" = 1280 ] && [ "$win_height" = 700 ]; then
                screenshot "$work/screen.png"
                convert "$work/screen.png" -crop "1280x700+${win_x}+${win_y}" +repage -sample 640x350\! \
                    "$work/window.png"
                count=$(differing_pixels "$work/window.png" "$work/headless-0.png")
                [ "$count" != 0 ] || break
            else
                count="(the window is ${win_width}x${win_height})"
            fi
            [ "$(now_ms)" -lt "$deadline" ] || fail "made larger while waiting for input, the window's picture differs from the set-up's in $count pixels"
            sleep 0.1
        done
        echo "resized while waiting: drawn again at 1280x700"
        expect_running 300 "the resize"
        kill -TERM "$intro_pid"
        wait_for_exit 3000
        expect_clean_end "resized, then TERM" 143
        ;;
    close)
        sent=$(now_ms)
        wmctrl -c bbs-intro
        wait_for_exit 3000
        expect_clean_end "closed while waiting for input"
        echo "closed while waiting: ended after $(( exit_ms - sent )) ms with status 0"
        ;;
    TERM)
        sent=$(now_ms)
        kill -TERM "$intro_pid"
        wait_for_exit 3000
        expect_clean_end "TERM while waiting for input" 143
        echo "TERM while waiting: ended after $(( exit_ms - sent )) ms with status 143"
        ;;
    esac
    exec 4>&-
done

# Last: the display goes away under the waiting window.
start_waiting
sent=$(now_ms)
kill -KILL "$wm_pid" "$xvfb_pid"
wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
wm_pid=""
xvfb_pid=""
wait_for_exit 5000
[ "$exit_status" -ne 0 ] || fail "the X server gone while waiting for input: exit status 0"
echo "X server gone while waiting: ended after $(( exit_ms - sent )) ms with status $exit_status"
exec 4>&-
echo "PASS"
