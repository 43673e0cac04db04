#!/usr/bin/env bash
# SIGTERM and SIGINT end the intro in its window, the window closed, with
# exit status 128 + the signal number.
source "$(dirname "$0")/window_common.bash"
start_xvfb
for signal in TERM INT; do
    start_intro /dev/null
    wait_for_window
    expect_running 300 "starting"
    sent=$(now_ms)
    kill -s "$signal" "$intro_pid"
    wait_for_exit 2000
    expect_clean_end "SIG$signal" $((128 + $(kill -l "$signal")))
    echo "SIG$signal: ended after $(( exit_ms - sent )) ms with status $exit_status"
done
echo "PASS"
