#!/usr/bin/env bash
# Stop signals while the intro runs: SIGINT, SIGTERM, SIGHUP and SIGQUIT end
# the run cleanly, promptly, with exit status 0, no core dump and the
# screenshot written, both in the middle of a long flat-out run and while
# the first poll waits for redirected input that has not come.
source "$(dirname "$0")/hostile_common.bash"

cd "$scratch" || exit 1
# A core dump would land here (or be counted by the status); allow one, so
# that a crash is seen rather than silently not written.
ulimit -c unlimited 2>/dev/null || true

for signal in INT TERM HUP QUIT; do
    number=$(kill -l "$signal")
    for where in "a long run" "a waiting poll"; do
        picture="$scratch/$signal-$RANDOM.png"
        if [ "$where" = "a long run" ]; then
            "$program" --headless --iterations 1000000000 --screenshot "$picture" </dev/null &
        else
            fifo="$scratch/fifo-$RANDOM"
            mkfifo "$fifo"
            exec 3<>"$fifo"
            "$program" --headless --iterations 1000000000 --screenshot "$picture" <"$fifo" 3>&- &
        fi
        pid=$!
        if ! wait_for_handler "$pid" "$number"; then
            fail "SIG$signal during $where: the program never caught the signal"
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            continue
        fi
        sleep 0.3
        kill -s "$signal" "$pid"
        wait_at_most "$pid" 15
        [ "$where" = "a waiting poll" ] && exec 3>&-
        check "SIG$signal during $where: ended within 15 s with status 0 (got $status)" test "$status" = 0
        check "SIG$signal during $where: the screenshot was written" "${png_check[@]}" valid "$picture"
    done
done
check "no core dump was written" test -z "$(find "$scratch" -name 'core*' -print -quit)"

finish
