#!/usr/bin/env bash
# A start batch of a thousand million iterations (most of a minute of work)
# does not hold off a stop signal: the window program ends at the signal
# with status 128 + N, long before the batch could be done.
source "$(dirname "$0")/window_common.bash"
source "$(dirname "$0")/signal_handlers.bash"
start_xvfb


for signal in TERM INT; do
    start_intro /dev/null --start-at 1000000000
    wait_for_handler "$intro_pid" "$(kill -l "$signal")" || fail "SIG$signal is never caught"
    # Well into the batch.
    sleep 0.5
    intro_running || fail "the batch ended early"
    sent=$(now_ms)
    kill -s "$signal" "$intro_pid"
    # Far more than a slice of the batch takes, far less than the batch.
    wait_for_exit 20000
    expect_clean_end "SIG$signal in the start batch" $((128 + $(kill -l "$signal")))
    echo "SIG$signal in the start batch: ended after $(( exit_ms - sent )) ms with status $exit_status"
done
echo "PASS"
