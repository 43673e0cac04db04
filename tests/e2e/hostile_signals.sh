#!/usr/bin/env bash
# ctest label: slow
# Stop signals while the intro runs: SIGINT, SIGTERM, SIGHUP and SIGQUIT end
# the run cleanly, promptly, with exit status 128 + the signal number, no
# core dump and the screenshot written (the picture as it stands), in the
# middle of a long flat-out run, with standard input /dev/null or an open
# pipe nobody writes (which headless leaves alone).
source "$(dirname "$0")/hostile_common.bash"

cd "$scratch" || exit 1
# A core dump would land here (or be counted by the status); allow one, so
# that a crash is seen rather than silently not written.
ulimit -c unlimited 2>/dev/null || true

# A shell without job control starts background jobs with SIGINT and SIGQUIT
# ignored, and an ignored stop signal stays ignored (see below): the runs
# that must catch every signal start with the default dispositions.
defaults=(env --default-signal)

for signal in INT TERM HUP QUIT; do
    number=$(kill -l "$signal")
    for where in "a long run" "an open pipe on stdin"; do
        picture="$scratch/$signal-$RANDOM.png"
        if [ "$where" = "a long run" ]; then
            "${defaults[@]}" "$program" --headless --iterations 1000000000 --screenshot "$picture" </dev/null &
        else
            fifo="$scratch/fifo-$RANDOM"
            mkfifo "$fifo"
            exec 3<>"$fifo"
            "${defaults[@]}" "$program" --headless --iterations 1000000000 --screenshot "$picture" <"$fifo" 3>&- &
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
        [ "$where" = "an open pipe on stdin" ] && exec 3>&-
        check "SIG$signal during $where: ended within 15 s with status $((128 + number)) (got $status)" \
            test "$status" = $((128 + number))
        check "SIG$signal during $where: the screenshot was written" "${png_check[@]}" valid "$picture"
    done
done
# A stop signal inherited as ignored (nohup, a background job of a shell
# without job control) stays ignored: the run goes on until a signal that is
# not ignored ends it. Each case: the ignored signal, the one that ends the
# run, and how the ignore is inherited (nohup, or env's --ignore-signal as a
# parent's own SIG_IGN would leave it).
ignore_cases=(
    "HUP TERM nohup"
    "INT TERM env"
    "HUP INT env"
    "TERM HUP env"
    "QUIT INT env"
)
for entry in "${ignore_cases[@]}"; do
    read -r ignored ender how <<<"$entry"
    picture="$scratch/ignored-$ignored-$RANDOM.png"
    if [ "$how" = nohup ]; then
        nohup "$program" --headless --iterations 1000000000 --screenshot "$picture" </dev/null >/dev/null 2>&1 &
    else
        "${defaults[@]}" --ignore-signal="$ignored" "$program" --headless --iterations 1000000000 \
            --screenshot "$picture" </dev/null &
    fi
    pid=$!
    if ! wait_for_handler "$pid" "$(kill -l "$ender")"; then
        fail "SIG$ignored ignored ($how): the program never caught SIG$ender"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        continue
    fi
    kill -s "$ignored" "$pid"
    sleep 0.5
    check "SIG$ignored inherited as ignored ($how): the run goes on" kill -0 "$pid"
    kill -s "$ender" "$pid"
    wait_at_most "$pid" 15
    check "SIG$ignored ignored ($how): SIG$ender still ends the run (got $status)" test "$status" != hung
    check "SIG$ignored ignored ($how): the screenshot was written" "${png_check[@]}" valid "$picture"
done

check "no core dump was written" test -z "$(find "$scratch" -name 'core*' -print -quit)"

finish
