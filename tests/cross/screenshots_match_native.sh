#!/usr/bin/env bash
# The cross-built program, run under the emulator, writes the same PNG bytes
# as the build machine's own build, for iteration counts from none to 10^6:
# the arithmetic, the raster and the PNG encoder all agree bit for bit. A
# short VP9 recording is the same bytes too, where both have the video module
# (H.264 is not: x264's SIMD routines round differently on each CPU type).
#   screenshots_match_native.sh NATIVE_BBS_INTRO EMULATED_BBS_INTRO
# Exits 77 (skipped) when the native program has not been built.
set -u
native=$1
emulated=$2
if [ ! -x "$native" ]; then
    echo "SKIP: no native build at $native (build the default preset first)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for iterations in 0 1 41 561 3601 100000 1000000; do
    "$native" --headless --iterations "$iterations" --screenshot "$work/native.png" || { echo "FAIL: native run of $iterations"; failures=$((failures + 1)); continue; }
    "$emulated" --headless --iterations "$iterations" --screenshot "$work/emulated.png" || { echo "FAIL: emulated run of $iterations"; failures=$((failures + 1)); continue; }
    if cmp -s "$work/native.png" "$work/emulated.png"; then
        echo "same PNG after $iterations iterations ($(sha256sum <"$work/native.png" | cut -c1-16))"
    else
        echo "FAIL: the PNGs differ after $iterations iterations"
        failures=$((failures + 1))
    fi
done
if [ -e "$(dirname "$native")/bbs-intro-video.so" ]; then
    if ! "$native" --headless --iterations 100 --record "$work/native.webm" </dev/null; then
        echo "FAIL: native WebM recording"
        failures=$((failures + 1))
    elif "$emulated" --headless --iterations 100 --record "$work/emulated.webm" </dev/null 2>"$work/err"; then
        if cmp -s "$work/native.webm" "$work/emulated.webm"; then
            echo "same WebM after 100 iterations ($(sha256sum <"$work/native.webm" | cut -c1-16))"
        else
            echo "FAIL: the WebM recordings differ"
            failures=$((failures + 1))
        fi
    elif grep -q 'records no video\|bbs-intro-video.so is not installed' "$work/err"; then
        echo "no video module in the cross build: WebM not compared"
    else
        echo "FAIL: emulated WebM recording: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
fi
[ "$failures" -eq 0 ]
