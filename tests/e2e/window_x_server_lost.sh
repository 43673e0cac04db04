#!/usr/bin/env bash
# The X server killed under a running window: the run ends with status 1
# and one line that says which program it was and what happened.
source "$(dirname "$0")/window_common.bash"
start_xvfb

start_intro /dev/null
wait_for_window
expect_running 300 "starting"
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
wait_for_exit 20000
expect_clean_end "the X server killed" 1
[ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "the X server killed: not one line on stderr"
grep -q "^bbs-intro: lost the connection to the X server at DISPLAY '$DISPLAY'" "$work/stderr" \
    || fail "the X server killed: the line does not say so"
echo "PASS: $(cat "$work/stderr")"
