#!/usr/bin/env bash
# Closing the window ends the intro with exit status 0, both ways: the
# window destroyed from outside with no window manager about (xdotool
# windowclose; any X client may do that), and the polite close a window
# manager sends when the user closes the window (wmctrl -c).
source "$(dirname "$0")/window_common.bash"
start_xvfb

start_intro /dev/null
wait_for_window
expect_running 300 "starting"
sent=$(now_ms)
xdotool windowclose "$window"
wait_for_exit 3000
expect_clean_end "windowclose"
echo "windowclose: ended after $(( exit_ms - sent )) ms with status 0"

start_window_manager
start_intro /dev/null
wait_for_window
expect_running 300 "starting"
sent=$(now_ms)
wmctrl -c bbs-intro
wait_for_exit 3000
expect_clean_end "close by the window manager"
echo "close by the window manager: ended after $(( exit_ms - sent )) ms with status 0"
echo "PASS"
