#!/usr/bin/env bash
# --duration in the window: the run ends by itself after that long, with
# status 0, as a key would end it.
source "$(dirname "$0")/window_common.bash"
start_xvfb

start_intro /dev/null --duration 1.2
wait_for_window
expect_running 600 "the first 600 ms of --duration 1.2"
wait_for_exit 5000
expect_clean_end "--duration 1.2"
elapsed=$(( exit_ms - start_ms ))
[ "$elapsed" -ge 1200 ] || fail "--duration 1.2 ended after $elapsed ms"
echo "--duration 1.2: ended after $elapsed ms with status 0"
echo "PASS"
