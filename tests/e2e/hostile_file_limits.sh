#!/usr/bin/env bash
# Every output (PNG, text, ANSI, GIF, MP4, WebM) under a file size limit
# with SIGXFSZ at its default action, on a full disk, and killed outright
# while it writes; and the mode and owner of a file that is replaced.
# A failed write gives status 1 and one line naming the path, and leaves
# neither a file under the name nor a temporary file beside it.
source "$(dirname "$0")/hostile_common.bash"

# No file but those named in $2... in directory $1.
only_files() {
    local directory=$1 expected="" name
    shift
    for name in "$@"; do expected+="$name "; done
    test "$(ls -A "$directory" | sort | tr '\n' ' ')" = "$expected"
}

# The options that write NAME: a recording or a screenshot.
output_options() {
    case $1 in
    *.gif | *.mp4 | *.webm) echo --record "$1" ;;
    *) echo --screenshot "$1" ;;
    esac
}

outputs=(picture.png picture.txt picture.ans run.gif)
# The video outputs where the video module is there to write them.
if timeout $run_limit "$program" --headless --iterations 5 --record "$scratch/probe.mp4" </dev/null 2>/dev/null; then
    outputs+=(run.mp4 run.webm)
else
    echo "note: no video module here; MP4 and WebM are not covered"
fi
rm -f "$scratch/probe.mp4"

# A file size limit, SIGXFSZ not ignored by anyone: the program must ignore
# it itself. Standard error is a pipe, which the limit does not cover. The
# limits: nothing at all, and 8 KiB (the header goes out, a later write
# fails).
for blocks in 0 8; do
    for name in "${outputs[@]}"; do
        directory="$scratch/limit-$blocks-${name%%.*}-${name##*.}"
        mkdir "$directory"
        # shellcheck disable=SC2046
        (
            cd "$directory" && ulimit -f "$blocks" && trap - XFSZ \
                && exec timeout $run_limit "$program" --headless --iterations 3000 $(output_options "$name") \
                    </dev/null 2>&1 >/dev/null
        ) | cat >"$scratch/err"
        status=${PIPESTATUS[0]}
        what="file size limit $blocks KiB, $name"
        case $blocks/$name in
        8/*.png | 8/*.txt | 8/*.ans)
            # Small enough to fit: written.
            check "$what: status 0 (got $status)" test "$status" = 0
            check "$what: the file and nothing else" only_files "$directory" "$name"
            continue
            ;;
        esac
        check "$what: status 1 (got $status)" test "$status" = 1
        check "$what: one line" one_reason_line "$scratch/err"
        check "$what: the line says why" grep -q "'$name': File too large$" "$scratch/err"
        check "$what: nothing left behind" only_files "$directory"
    done
done

# Killed outright while writing a recording: nothing is left behind, not
# even a temporary (the file has no name until it is complete).
directory="$scratch/killed"
mkdir "$directory"
(cd "$directory" && exec "$program" --headless --iterations 100000000 --record run.gif </dev/null >/dev/null 2>&1) &
pid=$!
# Until the process has its output open in the directory.
for _ in $(seq 400); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$directory/" && break
    sleep 0.05
done
check "killed: the output was open" bash -c "ls -l /proc/$pid/fd | grep -qF '$directory/'"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
check "killed: nothing left behind" only_files "$directory"

# Without /proc the unnamed file cannot be named at the end: the named
# temporary beside the target stands in, and still nothing is left behind,
# written or failed. In a mount namespace of its own.
cat >"$scratch/no-proc.sh" <<'EOF'
set -u
program=$1 directory=$2 run_limit=$3
mount -t tmpfs -o size=64k tmpfs /proc || exit 77
# A sanitizer build cannot run without /proc at all (its leak check reads
# it at exit, and its options come from /proc/self/environ).
"$program" --version >/dev/null 2>&1 || exit 77
cd "$directory" || exit 1
timeout "$run_limit" "$program" --headless --iterations 20 --screenshot written.png --record written.gif \
    </dev/null >/dev/null 2>written.err
echo $? >written.status
(ulimit -f 8 && exec timeout "$run_limit" "$program" --headless --iterations 3000 --record failed.gif \
    </dev/null 2>&1 >/dev/null) | cat >failed.err
echo "${PIPESTATUS[0]}" >failed.status
EOF
directory="$scratch/no-proc"
mkdir "$directory"
unshare --mount --propagation private bash "$scratch/no-proc.sh" "$program" "$directory" "$run_limit"
case $? in
0)
    check "without /proc: written (status $(cat "$directory/written.status"))" \
        test "$(cat "$directory/written.status")" = 0
    check "without /proc: a PNG" "${png_check[@]}" valid "$directory/written.png"
    check "without /proc: a GIF" test -s "$directory/written.gif"
    check "without /proc, a size limit: status 1" test "$(cat "$directory/failed.status")" = 1
    check "without /proc, a size limit: the reason" grep -q "'failed.gif': File too large$" "$directory/failed.err"
    rm -f "$directory"/*.err "$directory"/*.status
    check "without /proc: nothing else left" only_files "$directory" written.gif written.png
    ;;
77)
    echo "note: /proc could not be covered here, or the program needs it; the named temporary is not covered"
    ;;
*)
    fail "the run without /proc itself failed"
    ;;
esac

# A full disk: one wording for every writer, the system's. In a mount
# namespace of its own, so that nothing outside sees the tmpfs.
cat >"$scratch/full-disk.sh" <<'EOF'
set -u
program=$1 scratch=$2 run_limit=$3
shift 3
disk="$scratch/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=256k tmpfs "$disk" || exit 77
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null
for name in "$@"; do
    case $name in
    *.gif | *.mp4 | *.webm) option=--record ;;
    *) option=--screenshot ;;
    esac
    timeout "$run_limit" "$program" --headless --iterations 3000 "$option" "$disk/$name" </dev/null \
        2>"$scratch/full-$name.err" >/dev/null
    echo $? >"$scratch/full-$name.status"
done
ls -A "$disk" >"$scratch/full-listing"
umount "$disk"
EOF
unshare --mount --propagation private bash "$scratch/full-disk.sh" "$program" "$scratch" "$run_limit" "${outputs[@]}"
case $? in
0)
    for name in "${outputs[@]}"; do
        status=$(cat "$scratch/full-$name.status")
        check "full disk, $name: status 1 (got $status)" test "$status" = 1
        check "full disk, $name: one line" one_reason_line "$scratch/full-$name.err"
        check "full disk, $name: the system's wording" \
            grep -q "'$scratch/disk/$name': No space left on device$" "$scratch/full-$name.err"
    done
    check "full disk: nothing left behind" test "$(cat "$scratch/full-listing")" = filler
    ;;
77)
    echo "note: no tmpfs could be mounted here; the full disk is not covered"
    ;;
*)
    fail "the full-disk run itself failed"
    ;;
esac

# A file replaced keeps its permission bits and its owner; a new one gets
# the umask's mode. Root may give a file to anyone.
directory="$scratch/modes"
mkdir "$directory"
for name in picture.png picture.txt run.gif; do
    printf 'older' >"$directory/$name"
    chmod 0600 "$directory/$name"
    chown nobody "$directory/$name" 2>/dev/null
    # shellcheck disable=SC2046
    (cd "$directory" && umask 022 && exec timeout $run_limit "$program" --headless --iterations 20 \
        $(output_options "$name") </dev/null >/dev/null 2>"$scratch/err")
    check "replacing $name: status 0" test $? = 0
    check "replacing $name: replaced" test "$(head -c 5 "$directory/$name")" != older
    check "replacing $name: mode 600 kept (got $(stat -c %a "$directory/$name"))" \
        test "$(stat -c %a "$directory/$name")" = 600
    if [ "$(id -u)" = 0 ]; then
        check "replacing $name: owner kept (got $(stat -c %U "$directory/$name"))" \
            test "$(stat -c %U "$directory/$name")" = nobody
    fi
    rm -f "$directory/$name"
    (cd "$directory" && umask 027 && exec timeout $run_limit "$program" --headless --iterations 20 \
        $(output_options "$name") </dev/null >/dev/null 2>"$scratch/err")
    check "new $name under umask 027: mode 640 (got $(stat -c %a "$directory/$name"))" \
        test "$(stat -c %a "$directory/$name")" = 640
done

finish
