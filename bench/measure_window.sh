#!/usr/bin/env bash
# Measures the window host beside the minimal SDL program, each on its own
# fresh Xvfb screen of 1600x1200 (so the intro's window takes its default
# 1400x1050), at the default pace, interleaved, ROUNDS times:
#
#   bash bench/measure_window.sh BUILD_DIR [ROUNDS] [SECONDS] [-- EXTRA BBS-INTRO ARGUMENTS]
#
# Each line is one run of bench/window_probe (first picture, processor
# share of the program and of the X server, threads, peak memory, key to
# exit). Extra environment (SDL_RENDER_DRIVER ...) passes through.
set -euo pipefail
build=${1:?build directory}
rounds=${2:-3}
seconds=${3:-10}
shift $(( $# < 3 ? $# : 3 ))
[ "${1:-}" = "--" ] && shift
extra=("$@")
probe="$build/bench/window_probe"

run_on_xvfb() {
    local name=$1
    shift
    local work
    work=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    local xvfb=$!
    until grep -q '^[0-9]' "$work/display" 2>/dev/null; do sleep 0.02; done
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    until xdpyinfo >/dev/null 2>&1; do sleep 0.02; done
    printf '%-20s ' "$name"
    "$probe" --seconds "$seconds" --server-pid "$xvfb" -- "$@" </dev/null 2>"$work/stderr" || sed "s/^/  /" "$work/stderr" || echo "(probe failed)"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}

for round in $(seq "$rounds"); do
    run_on_xvfb bbs-intro "$build/bbs-intro" "${extra[@]}"
    run_on_xvfb minimal_sdl_window "$build/bench/minimal_sdl_window"
done
