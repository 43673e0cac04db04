#!/usr/bin/env bash
# Redirected standard input, with the intro in a window:
# - from an empty file, the run ends at the first poll: exit status 0, and
#   nothing written (no error report);
# - from a file, the first byte ends it the same way;
# - from a pipe that stays open and silent, the first poll waits: the
#   window shows the picture of the set-up meanwhile (a screenshot at
#   exactly twice the raster, nearest filter, gives it back pixel for pixel,
#   as the headless host draws it with no iteration); a byte written into
#   the pipe then ends the run with exit status 0, and in another run
#   SIGTERM does (the waiting read is interrupted), with status 143.
source "$(dirname "$0")/window_common.bash"
require_tools import convert compare
start_xvfb

: >"$work/empty"
start_intro "$work/empty"
wait_for_exit 10000
expect_clean_end "empty standard input"
echo "empty file: ended after $(( exit_ms - start_ms )) ms with status 0"

printf 'x' >"$work/one-byte"
start_intro "$work/one-byte"
wait_for_exit 10000
expect_clean_end "a byte on standard input"
echo "one byte: ended after $(( exit_ms - start_ms )) ms with status 0"

headless_picture 0 "$work/headless-0.png"
mkfifo "$work/pipe"
for ending in byte TERM; do
    # Held open for writing (and reading, so that opening does not wait).
    exec 4<>"$work/pipe"
    start_intro "$work/pipe" --window 1280x700 --aspect square --filter nearest
    wait_for_window
    window_geometry
    deadline=$(( $(now_ms) + 8000 ))
    while :; do
        screenshot "$work/screen.png"
        convert "$work/screen.png" -crop "1280x700+${win_x}+${win_y}" +repage -sample 640x350\! "$work/window.png"
        count=$(differing_pixels "$work/window.png" "$work/headless-0.png")
        [ "$count" != 0 ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "waiting for input, the window's picture differs from the set-up's in $count pixels"
        sleep 0.1
    done
    expect_running 300 "waiting for input"
    sent=$(now_ms)
    if [ "$ending" = byte ]; then
        printf 'q' >&4
    else
        kill -TERM "$intro_pid"
    fi
    wait_for_exit 3000
    exec 4>&-
    if [ "$ending" = byte ]; then
        expect_clean_end "pipe, then $ending"
    else
        expect_clean_end "pipe, then $ending" 143
    fi
    echo "silent pipe: the set-up's picture shown; ended by $ending after $(( exit_ms - sent )) ms with status $exit_status"
done
echo "PASS"
