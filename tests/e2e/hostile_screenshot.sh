#!/usr/bin/env bash
# The headless screenshot where it cannot be written: a path under a missing
# directory, a path in /proc, a directory as the path, a full disk (no block
# left, no inode left) and a file size limit. Each must give one line on
# standard error and a non-zero status, and must never leave a truncated
# file under the requested name (an older picture there stays as it was) or
# a temporary file beside it. The tests run as root, so permission bits
# cannot make a directory unwritable; these are failures root meets too.
source "$(dirname "$0")/hostile_common.bash"

# No file named like a temporary of `path` in `directory`.
no_temporaries() {
    local directory=$1 path=$2
    [ -z "$(find "$directory" -maxdepth 1 -name "$(basename "$path")?*" -print -quit 2>/dev/null)" ] \
        && [ -z "$(find "$directory" -maxdepth 1 -name '.partial*' -print -quit 2>/dev/null)" ]
}

# `expect_refused NAME PATH STATUS STDERR-FILE`
expect_refused() {
    local name=$1 path=$2 status=$3 errors=$4
    check "$name: non-zero status (got $status)" test "$status" != 0 -a "$status" != 124
    check "$name: one line on stderr" one_reason_line "$errors"
    check "$name: the line names the path" grep -qF -- "$path" "$errors"
}

run_headless() {
    timeout $run_limit "$program" --headless --iterations 20 --screenshot "$1" </dev/null 2>"$2"
}

# The control: a writable place gets the picture and no leftovers.
mkdir "$scratch/good"
run_headless "$scratch/good/picture.png" "$scratch/err"
check "writable directory: status 0" test $? = 0
check "writable directory: a 640x350 PNG" "${png_check[@]}" valid "$scratch/good/picture.png"
check "writable directory: no temporary file left" test "$(ls -A "$scratch/good")" = picture.png

# Paths that cannot be created or replaced.
mkdir "$scratch/a-directory"
cases=(
    "missing directory|$scratch/no-such-directory/picture.png|$scratch/no-such-directory"
    "/proc|/proc/bbs-intro-hostile-$$.png|/proc"
    "a directory|$scratch/a-directory|$scratch"
    "a directory with a slash|$scratch/a-directory/|$scratch/a-directory"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name path directory <<<"$entry"
    run_headless "$path" "$scratch/err"
    expect_refused "$name" "$path" $? "$scratch/err"
    check "$name: no temporary file left" no_temporaries "$directory" "$path"
done
check "a directory: still an empty directory" test -d "$scratch/a-directory" -a -z "$(ls -A "$scratch/a-directory")"
check "/proc: nothing created" test ! -e "/proc/bbs-intro-hostile-$$.png"

# A file size limit of 0: every write to a regular file fails (EFBIG), and
# SIGXFSZ is ignored so that the failure comes back as an error. Standard
# error goes through a pipe, which the limit does not cover.
limited="$scratch/limited.png"
(ulimit -f 0; trap '' XFSZ; exec timeout $run_limit "$program" --headless --iterations 20 --screenshot "$limited" \
    </dev/null 2>&1 >/dev/null) | cat >"$scratch/err"
expect_refused "file size limit" "$limited" "${PIPESTATUS[0]}" "$scratch/err"
check "file size limit: no file under the name" test ! -e "$limited"
check "file size limit: no temporary file left" no_temporaries "$scratch" "$limited"

# A full disk: a small tmpfs in a mount namespace of its own, so that
# nothing outside this test sees it and it goes when the test ends.
cat >"$scratch/full-disk.sh" <<'EOF'
set -u
program=$1 scratch=$2 run_limit=$3
disk="$scratch/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=64k,nr_inodes=64 tmpfs "$disk" || exit 77
# No block left: an older picture is there, then the rest is filled up.
printf 'older picture' >"$disk/older.png"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
timeout "$run_limit" "$program" --headless --iterations 20 --screenshot "$disk/new.png" </dev/null 2>"$scratch/err-new"
echo $? >"$scratch/status-new"
timeout "$run_limit" "$program" --headless --iterations 20 --screenshot "$disk/older.png" </dev/null 2>"$scratch/err-older"
echo $? >"$scratch/status-older"
cp "$disk/older.png" "$scratch/older-after"
ls -A "$disk" >"$scratch/listing-blocks"
umount "$disk"
# No inode left: the root directory is the only one there may be.
mount -t tmpfs -o size=64k,nr_inodes=1 tmpfs "$disk" || exit 77
timeout "$run_limit" "$program" --headless --iterations 20 --screenshot "$disk/new.png" </dev/null 2>"$scratch/err-inodes"
echo $? >"$scratch/status-inodes"
ls -A "$disk" >"$scratch/listing-inodes"
umount "$disk"
EOF
unshare --mount --propagation private bash "$scratch/full-disk.sh" "$program" "$scratch" "$run_limit"
case $? in
0)
    expect_refused "full disk, new file" "$scratch/disk/new.png" "$(cat "$scratch/status-new")" "$scratch/err-new"
    expect_refused "full disk, older file" "$scratch/disk/older.png" "$(cat "$scratch/status-older")" \
        "$scratch/err-older"
    check "full disk: the older picture is untouched" test "$(cat "$scratch/older-after")" = "older picture"
    check "full disk: nothing but the older picture and the filler left" \
        test "$(sort "$scratch/listing-blocks" | tr '\n' ' ')" = "filler older.png "
    expect_refused "no inode left" "$scratch/disk/new.png" "$(cat "$scratch/status-inodes")" "$scratch/err-inodes"
    check "no inode left: nothing created" test ! -s "$scratch/listing-inodes"
    ;;
77)
    echo "note: no tmpfs could be mounted here; the full disk is covered by the file size limit only"
    ;;
*)
    fail "the full-disk run itself failed"
    ;;
esac

# Names as long as the file system takes (255 bytes; 241 and more used to
# fail because the temporary name was longer): both outputs are written and
# nothing else is left.
mkdir "$scratch/long"
for length in 240 241 250 255; do
    stem=$(printf 'n%.0s' $(seq $((length - 4))))
    rm -f "$scratch/long"/*
    timeout $run_limit "$program" --headless --iterations 20 --record "$scratch/long/$stem.gif" \
        --screenshot "$scratch/long/${stem:1}x.png" </dev/null 2>"$scratch/err"
    status=$?
    check "a $length-byte name: status 0 (got $status)" test "$status" = 0
    check "a $length-byte name: the picture" "${png_check[@]}" valid "$scratch/long/${stem:1}x.png"
    check "a $length-byte name: the recording and the picture, nothing else" \
        test "$(ls -A "$scratch/long" | wc -l)" = 2 -a -s "$scratch/long/$stem.gif"
done

# One file for both outputs, however it is spelled: refused as bad usage
# (status 2) before anything is written; an older file there stays as it is.
mkdir -p "$scratch/same/real"
ln -s real "$scratch/same/dirlink"
printf 'older' >"$scratch/same/real/old.gif"
ln -s old.gif "$scratch/same/real/link.gif"
ln -s not-yet.gif "$scratch/same/real/ahead.gif"
same_cases=(
    "the same name|new.gif|new.gif"
    "a ./ spelling|./real/new.gif|real/new.gif"
    "a .. spelling|real/../real/new.gif|real/new.gif"
    "a link to the file|real/link.gif|real/old.gif"
    "a link to the directory|dirlink/old.gif|real/old.gif"
    "a link to a file not there yet|real/ahead.gif|real/not-yet.gif"
)
for entry in "${same_cases[@]}"; do
    IFS='|' read -r name record screenshot <<<"$entry"
    before=$(cd "$scratch/same" && ls -lAR --time-style=+%s.%N && cat real/old.gif)
    (cd "$scratch/same" && timeout $run_limit "$program" --headless --iterations 20 --record "$record" \
        --screenshot "$screenshot" </dev/null 2>"$scratch/err")
    status=$?
    check "one file for both, $name: status 2 (got $status)" test "$status" = 2
    check "one file for both, $name: a reason on stderr" grep -q '^bbs-intro: .*same file' "$scratch/err"
    check "one file for both, $name: nothing written" \
        test "$before" = "$(cd "$scratch/same" && ls -lAR --time-style=+%s.%N && cat real/old.gif)"
done
# Different files beside each other are fine.
(cd "$scratch/same" && timeout $run_limit "$program" --headless --iterations 20 --record real/a.gif \
    --screenshot dirlink/a.png </dev/null 2>"$scratch/err")
status=$?
check "two files in one directory: status 0 (got $status)" test "$status" = 0
check "two files in one directory: both written" test -s "$scratch/same/real/a.gif" -a -s "$scratch/same/real/a.png"

finish
