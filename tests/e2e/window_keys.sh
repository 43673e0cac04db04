#!/usr/bin/env bash
# ctest label: slow
# Keys typed into the window: modifier keys alone, and keys the PC reports
# without anything the intro's poll takes as a key (Ctrl+Up), leave the
# intro running; Alt+Enter belongs to the window and leaves it running too;
# F1 ends it within a second, with exit status 0.
source "$(dirname "$0")/window_common.bash"
start_xvfb
start_intro /dev/null
wait_for_window
focus_window
# Let the intro get past its first frames, so that a key that ended it would
# have had the time to.
expect_running 300 "starting"

for keys in Shift_L Shift_R Control_L Alt_L ctrl+Up alt+Return; do
    xdotool key "$keys"
    expect_running 500 "$keys"
    echo "$keys: still running"
done

sent=$(now_ms)
xdotool key F1
wait_for_exit 1000
expect_clean_end "F1"
echo "F1: ended after $(( exit_ms - sent )) ms with status 0"
echo "PASS"
