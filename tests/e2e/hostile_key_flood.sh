#!/usr/bin/env bash
# A flood of keys on redirected standard input: thousands of bytes waiting in
# a file or a pipe. The headless host has no keyboard and takes none of
# them: it runs its whole count, and whatever reads standard input after the
# program (here `cat`, sharing the same open file) gets every byte, in order.
# (A host with a keyboard takes exactly one: terminal_hostile.py.)
source "$(dirname "$0")/hostile_common.bash"

flood="$scratch/flood"
head -c 6000 /dev/urandom >"$flood"
cp "$flood" "$scratch/expected-rest"
"$program" --headless --iterations 1000 --screenshot "$scratch/whole.png" </dev/null

# A regular file: the program and `cat` share one file offset.
( timeout $run_limit "$program" --headless --iterations 1000 --screenshot "$scratch/file.png"
  echo $? >"$scratch/file.status"
  cat >"$scratch/file.rest" ) <"$flood"
check "file: exit status 0" test "$(cat "$scratch/file.status")" = 0
check "file: no byte read, all left in order" cmp -s "$scratch/file.rest" "$scratch/expected-rest"
check "file: the picture of the whole count" "${png_check[@]}" same "$scratch/file.png" "$scratch/whole.png"

# A pipe: the bytes the program does not read stay in the pipe for `cat`.
cat "$flood" | {
    timeout $run_limit "$program" --headless --iterations 1000 --screenshot "$scratch/pipe.png"
    echo $? >"$scratch/pipe.status"
    cat >"$scratch/pipe.rest"
}
check "pipe: exit status 0" test "$(cat "$scratch/pipe.status")" = 0
check "pipe: no byte read, all left in order" cmp -s "$scratch/pipe.rest" "$scratch/expected-rest"
check "pipe: the same picture as from the file" "${png_check[@]}" same "$scratch/pipe.png" "$scratch/file.png"

finish
