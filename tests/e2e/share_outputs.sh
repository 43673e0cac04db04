#!/usr/bin/env bash
# Share-ready output as a user makes it: 4:3 and sized screenshots, MP4 and
# WebM videos through the video module, and what happens without it.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"
export XDG_CONFIG_HOME=$work HOME=$work

png_size() { # the width x height of a PNG
    /usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}

"$binary" --headless --iterations 300 --scale 4:3 --screenshot "$work/share.png" </dev/null || fail "--scale 4:3 run"
[ "$(png_size "$work/share.png")" = 1400x1050 ] || fail "--scale 4:3 gives $(png_size "$work/share.png")"
"$binary" --headless --iterations 300 --size 1000x750 --screenshot "$work/sized.png" </dev/null || fail "--size run"
[ "$(png_size "$work/sized.png")" = 1000x750 ] || fail "--size 1000x750 gives $(png_size "$work/sized.png")"
"$binary" --headless --iterations 300 --screenshot "$work/raster.png" </dev/null || fail "plain run"
[ "$(png_size "$work/raster.png")" = 640x350 ] || fail "the default is no longer the 640x350 raster"

# A build without the video module (BBS_VIDEO off) refuses videos, saying so.
if [ ! -e "$(dirname "$binary")/bbs-intro-video.so" ]; then
    "$binary" --headless --iterations 10 --record "$work/none.mp4" </dev/null 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "a video without the video module: status $status, not 1"
    grep -q 'records no video\|bbs-intro-video.so is not installed' "$work/err" || fail "no reason: $(cat "$work/err")"
    [ "$failures" -eq 0 ] || exit 1
    echo "share outputs (no video module in this build): all checks passed"
    exit 0
fi

# Videos: the container's signature, exit status 0, no temporary left.
"$binary" --headless --iterations 50 --scale 4:3 --record "$work/clip.mp4" </dev/null || fail "MP4 recording"
[ "$(head -c 8 "$work/clip.mp4" | tail -c 4)" = ftyp ] || fail "clip.mp4 is not an MP4 file"
"$binary" --headless --iterations 50 --record "$work/clip.WebM" --frame-rate 60 </dev/null || fail "WebM recording"
[ "$(head -c 4 "$work/clip.WebM" | od -An -tx1 | tr -d ' ')" = 1a45dfa3 ] || fail "clip.WebM is not a WebM file"
ls "$work" | grep -q partial && fail "a temporary file was left behind"

# The same command gives the same bytes on one CPU as on all of them.
if command -v taskset >/dev/null && [ "$(nproc)" -gt 1 ]; then
    first_cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
    for ext in mp4 webm; do
        taskset -c "$first_cpu" "$binary" --headless --iterations 100 --record "$work/one-cpu.$ext" </dev/null \
            || fail "$ext recording on one CPU"
        "$binary" --headless --iterations 100 --record "$work/all-cpus.$ext" </dev/null || fail "$ext recording"
        cmp -s "$work/one-cpu.$ext" "$work/all-cpus.$ext" \
            || fail "the $ext recording on one CPU differs from the one on $(nproc)"
    done
fi

# An unwritable video: status 1, one line, nothing left.
"$binary" --headless --iterations 10 --record "$work/missing/clip.mp4" </dev/null 2>"$work/err" && fail "an unwritable video exits 0"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "an unwritable video: expected one line, got: $(cat "$work/err")"

# Without the video module the program says so and still writes the picture.
mkdir "$work/alone"
cp "$binary" "$work/alone/bbs-intro"
"$work/alone/bbs-intro" --headless --iterations 10 --record "$work/none.mp4" --screenshot "$work/alone.png" \
    </dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "without the video module: status $status, not 1"
grep -q 'bbs-intro-video.so is not installed' "$work/err" || fail "without the video module: $(cat "$work/err")"
[ -e "$work/none.mp4" ] && fail "without the video module a video was still written"
[ -s "$work/alone.png" ] || fail "without the video module the screenshot was not written"
# A name a terminal would act on is written out in that message, not sent raw.
"$work/alone/bbs-intro" --headless --iterations 10 --record "$work/"$'\e]2;owned\a'.mp4 </dev/null 2>"$work/err"
grep -q $'\e' "$work/err" && fail "without the video module an escape in the name reached stderr raw"
grep -qF '\x1b]2;owned\x07.mp4' "$work/err" || fail "without the video module, the name not written out: $(cat -v "$work/err")"

# The progress line: on a terminal, not with --quiet, never into a file.
# (When it first shows, a second into a run, is the unit tests' concern: here
# the run is told to show it at once, however fast the machine is.)
long_run="env BBS_INTRO_PROGRESS_AFTER_MS=0 $binary --headless --iterations 1000 --screenshot $work/long.png"
if command -v script >/dev/null; then
    script -qec "$long_run" /dev/null </dev/null >"$work/tty" 2>&1 || fail "the long run on a terminal"
    grep -q 'iterations, [0-9]* per second' "$work/tty" || fail "no progress line on a terminal: $(cat -v "$work/tty")"
    script -qec "$long_run --quiet" /dev/null </dev/null >"$work/tty" 2>&1 || fail "the long run with --quiet"
    grep -q 'per second' "$work/tty" && fail "a progress line despite --quiet"
fi
$long_run </dev/null 2>"$work/err" || fail "the long run into a file"
[ -s "$work/err" ] && fail "a progress line into a file: $(cat -v "$work/err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "share outputs: all checks passed"
