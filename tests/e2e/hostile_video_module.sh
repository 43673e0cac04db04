#!/usr/bin/env bash
# The video module beside the program is checked before it is used: a FIFO
# in its place (which would hold the loader for ever), a module that reports
# no interface version or another one, and one whose entry point makes no
# encoder. Each gives status 1 and one line, and the screenshot of the same
# run is still written; a missing module names the package that brings it.
source "$(dirname "$0")/hostile_common.bash"

compiler=$(command -v "${CXX:-c++}" || command -v g++ || command -v clang++) || {
    echo "note: no C++ compiler to build the stand-in modules"
    exit 77
}

# A program of its own in a directory of its own, so the module beside it
# is the test's.
mkdir "$scratch/alone"
cp "$program" "$scratch/alone/bbs-intro"

# `module NAME SOURCE`: a stand-in module built from SOURCE.
module() {
    printf '%s\n' "$2" >"$scratch/$1.cpp"
    "$compiler" -shared -fPIC -o "$scratch/$1.so" "$scratch/$1.cpp" || fail "building the stand-in $1"
}
module no-version 'extern "C" void* bbs_intro_make_video_encoder() { return new int; }'
module other-version 'extern "C" int bbs_intro_video_interface() { return 999; }
extern "C" void* bbs_intro_make_video_encoder() { return new int; }'
module null-encoder 'extern "C" int bbs_intro_video_interface() { return 1; }
extern "C" void* bbs_intro_make_video_encoder() { return nullptr; }'

# `expect_refused NAME PATTERN`: the run with what is in place now.
expect_refused() {
    local name=$1 pattern=$2 status
    rm -f "$scratch/clip.mp4" "$scratch/shot.png"
    timeout $run_limit "$scratch/alone/bbs-intro" --headless --iterations 10 --record "$scratch/clip.mp4" \
        --screenshot "$scratch/shot.png" </dev/null >/dev/null 2>"$scratch/err"
    status=$?
    check "$name: status 1 (got $status)" test "$status" = 1
    check "$name: one line" one_reason_line "$scratch/err"
    check "$name: the line says why ($(head -c 200 "$scratch/err"))" grep -q -- "$pattern" "$scratch/err"
    check "$name: no video" test ! -e "$scratch/clip.mp4"
    check "$name: the screenshot is still written" test -s "$scratch/shot.png"
}

expect_refused "no module" "bbs-intro-video.so is not installed (it comes with the package bbs-intro-video)"

mkfifo "$scratch/alone/bbs-intro-video.so"
expect_refused "a FIFO" "bbs-intro-video.so' is not a regular file"
rm -f "$scratch/alone/bbs-intro-video.so"

mkdir "$scratch/alone/bbs-intro-video.so"
expect_refused "a directory" "bbs-intro-video.so' is not a regular file"
rmdir "$scratch/alone/bbs-intro-video.so"

cp "$scratch/no-version.so" "$scratch/alone/bbs-intro-video.so"
expect_refused "no interface version" "reports no interface version; this program needs version 1"

cp "$scratch/other-version.so" "$scratch/alone/bbs-intro-video.so"
expect_refused "another interface version" "is of interface version 999; this program needs version 1"

cp "$scratch/null-encoder.so" "$scratch/alone/bbs-intro-video.so"
expect_refused "no encoder made" "the video module made no encoder"

# The real module passes the checks.
module_beside="$(dirname "$program")/bbs-intro-video.so"
if [ -f "$module_beside" ]; then
    cp "$module_beside" "$scratch/alone/bbs-intro-video.so"
    timeout $run_limit "$scratch/alone/bbs-intro" --headless --iterations 10 --record "$scratch/clip.mp4" \
        </dev/null >/dev/null 2>"$scratch/err"
    check "the real module: status 0 ($(head -c 200 "$scratch/err"))" test $? = 0
    check "the real module: a video" test -s "$scratch/clip.mp4"
fi

finish
