#!/usr/bin/env bash
# ctest label: slow
# Standard input in every shape, with the headless host, which has no
# keyboard: it never reads standard input and always runs its whole
# --iterations count. Whatever standard input is (a regular file, a pipe
# with data, a closed pipe, an open pipe nobody writes, one left
# non-blocking, a socket, /dev/null, closed, a terminal), the run ends on its
# own with status 0, the picture is the one of the whole count, and every
# byte waiting on standard input is still there for what reads it next. (The
# redirected-input rule of the poll, for the hosts that have a keyboard, is
# tested in terminal_hostile.py and window_stdin.sh.)
source "$(dirname "$0")/hostile_common.bash"

iterations=600
whole="$scratch/whole.png"
"$program" --headless --iterations $iterations --screenshot "$whole" </dev/null || fail "the reference run failed"
check "the reference run: a 640x350 PNG" "${png_check[@]}" valid "$whole"

# `expect_whole_run NAME PICTURE STATUS`
expect_whole_run() {
    check "$1: exit status 0 (got $3)" test "$3" = 0
    check "$1: the picture of the whole count" "${png_check[@]}" same "$2" "$whole"
}

# Redirected input there from the start; what follows the program on the
# same standard input (here `cat`) gets every byte.
printf 'alpha\nbeta\n' >"$scratch/lines"
: >"$scratch/empty"
cases=(
    "empty regular file#<\"\$scratch/empty\"#"
    "regular file#<\"\$scratch/lines\"#alpha beta"
    "closed pipe#: |#"
    "pipe with data#printf 'alpha\\nbeta\\n' |#alpha beta"
)
for entry in "${cases[@]}"; do
    IFS='#' read -r name redirection rest <<<"$entry"
    picture="$scratch/$RANDOM.png"
    command="timeout $run_limit \"\$program\" --headless --iterations $iterations --screenshot \"\$picture\"; \
        echo \$? >\"\$scratch/status\"; cat >\"\$scratch/rest\""
    if [[ $redirection == *"|" ]]; then
        eval "${redirection} { $command; }"
    else
        eval "{ $command; } $redirection"
    fi
    expect_whole_run "$name" "$picture" "$(cat "$scratch/status")"
    check "$name: nothing read from standard input" test "$(tr '\n' ' ' <"$scratch/rest" | sed 's/ $//')" = "$rest"
done

# The loop a user writes: each run reads no line of the loop's input, so
# every name arrives whole.
rm -rf "$scratch/loop" && mkdir "$scratch/loop"
(cd "$scratch/loop" && printf 'alpha\nbeta\n' | while read -r name; do
    timeout $run_limit "$program" --headless --iterations $iterations --screenshot "$name.png" || echo failed
done) >"$scratch/loop-output"
check "a read loop: both runs succeed" test ! -s "$scratch/loop-output"
check "a read loop: alpha.png and beta.png, nothing else" test "$(ls "$scratch/loop" | tr '\n' ' ')" = "alpha.png beta.png "
for name in alpha beta; do
    check "a read loop: $name.png is the whole count" "${png_check[@]}" same "$scratch/loop/$name.png" "$whole"
done

# Standard input that would make a reader wait (an open pipe nobody
# writes, one left non-blocking by the parent) or that ends at once (a
# socket whose peer closed): the run takes no notice.
picture_of() { echo "$scratch/$1.png"; }
python3 - "$program" "$iterations" "$scratch" "$run_limit" <<'EOF'
import os, socket, subprocess, sys
program, iterations, scratch, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def run(name, stdin):
    picture = os.path.join(scratch, name + ".png")
    try:
        status = subprocess.run([program, "--headless", "--iterations", iterations, "--screenshot", picture],
                                stdin=stdin, timeout=limit).returncode
    except subprocess.TimeoutExpired:
        status = "hung"
    with open(os.path.join(scratch, name + ".status"), "w") as out:
        out.write(str(status))

reader, writer = os.pipe()
run("open-pipe", reader)
os.set_blocking(reader, False)
run("non-blocking-pipe", reader)
os.write(writer, b"kept")
os.set_blocking(reader, True)
run("pipe-with-a-byte-later", reader)
os.close(writer)
left = os.read(reader, 100)
with open(os.path.join(scratch, "pipe-left"), "wb") as out:
    out.write(left)
ours, theirs = socket.socketpair()
ours.close()
run("socket", theirs)
EOF
for name in open-pipe non-blocking-pipe pipe-with-a-byte-later socket; do
    expect_whole_run "$name" "$(picture_of "$name")" "$(cat "$scratch/$name.status")"
done
check "an open pipe: its bytes are left" test "$(cat "$scratch/pipe-left")" = kept

# The console: /dev/null, a closed fd 0 and a terminal.
console="$scratch/console.png"
"${png_check[@]}" console "$program" --headless --iterations $iterations --screenshot "$console"
expect_whole_run "terminal on stdin" "$console" $?
for entry in "/dev/null|</dev/null" "closed fd 0|0<&-"; do
    name=${entry%%|*}
    picture="$scratch/$RANDOM.png"
    eval "timeout $run_limit \"\$program\" --headless --iterations $iterations --screenshot \"\$picture\" ${entry#*|}"
    expect_whole_run "$name" "$picture" $?
done

finish
