#!/usr/bin/env bash
# A flood of keys on redirected standard input: thousands of bytes waiting in
# a file or a pipe. The first poll ends the run, and it must have taken
# exactly one byte: whatever reads standard input after the program (here
# `cat`, sharing the same open file) gets all the rest, in order.
source "$(dirname "$0")/hostile_common.bash"

flood="$scratch/flood"
head -c 6000 /dev/urandom >"$flood"
tail -c +2 "$flood" >"$scratch/expected-rest"

# A regular file: the program and `cat` share one file offset.
( timeout $run_limit "$program" --headless --iterations 1000 --screenshot "$scratch/file.png"
  echo $? >"$scratch/file.status"
  cat >"$scratch/file.rest" ) <"$flood"
check "file: exit status 0" test "$(cat "$scratch/file.status")" = 0
check "file: exactly one byte read, the rest left in order" cmp -s "$scratch/file.rest" "$scratch/expected-rest"
check "file: the screenshot is a 640x350 PNG" "${png_check[@]}" valid "$scratch/file.png"

# A pipe: the bytes the program does not read stay in the pipe for `cat`.
cat "$flood" | {
    timeout $run_limit "$program" --headless --iterations 1000 --screenshot "$scratch/pipe.png"
    echo $? >"$scratch/pipe.status"
    cat >"$scratch/pipe.rest"
}
check "pipe: exit status 0" test "$(cat "$scratch/pipe.status")" = 0
check "pipe: exactly one byte read, the rest left in order" cmp -s "$scratch/pipe.rest" "$scratch/expected-rest"
check "pipe: the same picture as from the file" "${png_check[@]}" same "$scratch/pipe.png" "$scratch/file.png"

finish
