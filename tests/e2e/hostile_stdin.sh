#!/usr/bin/env bash
# Standard input in every shape the program may meet. A regular file, a pipe
# or a socket is redirected input: the first poll reads one byte (waiting for
# it) and ends the run, so the screenshot is the set-up picture with the
# first star pair erased. A terminal, /dev/null and a closed fd 0 are the
# console: the run goes on for the whole --iterations count.
source "$(dirname "$0")/hostile_common.bash"

iterations=600
setup="$scratch/setup.png"
"$program" --headless --iterations 0 --screenshot "$setup" </dev/null || fail "the set-up screenshot could not be made"
check "the set-up screenshot is a 640x350 PNG" "${png_check[@]}" valid "$setup"

# A run that ends at the first poll: status 0 and the early-end picture.
expect_early_end() {
    local name=$1 picture=$2 status=$3
    check "$name: exit status 0 (got $status)" test "$status" = 0
    check "$name: the set-up with the first pair erased" "${png_check[@]}" early-end "$picture" "$setup"
}

# Redirected input that is there from the start.
: >"$scratch/empty"
printf 'x' >"$scratch/one-byte"
cases=(
    "empty regular file|<\"\$scratch/empty\""
    "regular file with a byte|<\"\$scratch/one-byte\""
    "closed pipe|: |"
    "pipe with data|printf 'q' |"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    redirection=${entry#*|}
    picture="$scratch/$RANDOM.png"
    if [[ $redirection == *"|" ]]; then
        eval "${redirection} timeout $run_limit \"\$program\" --headless --iterations $iterations --screenshot \"\$picture\""
    else
        eval "timeout $run_limit \"\$program\" --headless --iterations $iterations --screenshot \"\$picture\" $redirection"
    fi
    expect_early_end "$name" "$picture" $?
done

# A socket is redirected input too; its peer closes without writing.
picture="$scratch/socket.png"
python3 - "$program" "$picture" "$iterations" <<'EOF'
import socket, subprocess, sys
program, picture, iterations = sys.argv[1:]
ours, theirs = socket.socketpair()
run = subprocess.Popen([program, "--headless", "--iterations", iterations, "--screenshot", picture], stdin=theirs)
theirs.close()
ours.close()
sys.exit(run.wait(timeout=60))
EOF
expect_early_end "socket closed by its peer" "$picture" $?

# An open pipe with no data: the first poll waits. A byte written later, or
# the writer closing, ends the run.
for ending in "a byte arrives" "the writer closes"; do
    fifo="$scratch/fifo-$RANDOM"
    picture="$scratch/fifo-$RANDOM.png"
    mkfifo "$fifo"
    # Read-write, so that opening does not wait for a reader; the program
    # must not inherit this writer, or the pipe could never reach its end.
    exec 3<>"$fifo"
    "$program" --headless --iterations $iterations --screenshot "$picture" <"$fifo" 3>&- &
    pid=$!
    # Asleep, and still asleep a moment later: waiting in the read. (A run
    # that took the pipe for the console would be done by now.)
    for _ in $(seq 100); do
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
        [ "$state" = R ] || break
        sleep 0.1
    done
    sleep 0.5
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    check "open pipe, $ending: the run waits at the first poll (state ${state:-gone})" test "$state" = S
    check "open pipe, $ending: nothing written while waiting" test ! -e "$picture"
    if [ "$ending" = "a byte arrives" ]; then
        printf 'k' >&3
    fi
    exec 3>&-
    wait_at_most "$pid" 20
    expect_early_end "open pipe, $ending" "$picture" "$status"
done

# The same open pipe left non-blocking by the parent (O_NONBLOCK is shared
# with the child): still a wait for the byte, not an end at "no data yet".
picture="$scratch/non-blocking.png"
python3 - "$program" "$picture" "$iterations" <<'EOF_PYTHON'
import os, subprocess, sys, time
program, picture, iterations = sys.argv[1:]
reader, writer = os.pipe()
os.set_blocking(reader, False)
run = subprocess.Popen([program, "--headless", "--iterations", iterations, "--screenshot", picture], stdin=reader)
os.close(reader)
time.sleep(1)
if run.poll() is not None:
    print(f"non-blocking pipe: the run ended (status {run.returncode}) before any byte came", file=sys.stderr)
    sys.exit(1)
os.write(writer, b"k")
os.close(writer)
sys.exit(run.wait(timeout=60))
EOF_PYTHON
expect_early_end "open non-blocking pipe, a byte arrives" "$picture" $?

# The console: /dev/null, a closed fd 0 and a terminal all run the whole count.
console="$scratch/console.png"
"${png_check[@]}" console "$program" --headless --iterations $iterations --screenshot "$console"
check "terminal on stdin: exit status 0" test $? = 0
check "terminal on stdin: the run went past the first poll" "${png_check[@]}" differ "$console" "$setup"
for entry in "/dev/null|</dev/null" "closed fd 0|0<&-"; do
    name=${entry%%|*}
    picture="$scratch/$RANDOM.png"
    eval "timeout $run_limit \"\$program\" --headless --iterations $iterations --screenshot \"\$picture\" ${entry#*|}"
    check "$name: exit status 0" test $? = 0
    check "$name: the same picture as with a terminal" "${png_check[@]}" same "$picture" "$console"
done

finish
