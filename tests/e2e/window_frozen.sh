#!/usr/bin/env bash
# The window frozen at a later picture: --start-at 15000 --speed 0 shows the
# raster after 15,000 iterations (the headless host's, pixel for pixel, with
# square pixels at 640x350) and holds it; a key still ends the run.
source "$(dirname "$0")/window_common.bash"
require_tools import compare
start_xvfb
headless_picture 15000 "$work/headless.png"
start_intro /dev/null --start-at 15000 --speed 0 --window 640x350 --aspect square
wait_for_window
focus_window
deadline=$(( $(now_ms) + 10000 ))
until import -window "$window" "$work/first.png" 2>/dev/null \
    && [ "$(differing_pixels "$work/first.png" "$work/headless.png")" = 0 ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the window does not show the picture after 15000 iterations"
    sleep 0.1
done
expect_running 1000 "holding still"
import -window "$window" "$work/later.png"
[ "$(differing_pixels "$work/later.png" "$work/headless.png")" = 0 ] || fail "the frozen picture changed"
xdotool key q
wait_for_exit 2000
expect_clean_end "q"
echo "PASS"
