#!/usr/bin/env bash
# ctest label: slow
# The window presents only what changed from frame to frame: after many
# frames so drawn, the window still shows exactly a raster the headless host
# gives. The intro runs at 20 iterations per second, nearest neighbour at
# twice the raster (so the screenshot samples back to it exactly); after
# about three seconds it is frozen (SIGSTOP) and its window compared, pixel
# for pixel, with the headless rasters after each iteration count up to 250.
source "$(dirname "$0")/window_common.bash"
require_tools import convert md5sum
start_xvfb

start_intro /dev/null --speed 20 --window 1280x700 --aspect square --filter nearest
wait_for_window
window_geometry
sleep 3
kill -STOP "$intro_pid"
screenshot "$work/screen.png"
kill -CONT "$intro_pid"
picture_sum() {
    convert "$1" "${@:2}" -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
shown=$(picture_sum "$work/screen.png" -crop "1280x700+${win_x}+${win_y}" +repage -sample 640x350\!)
match=""
for iterations in $(seq 20 250); do
    headless_picture "$iterations" "$work/headless.png"
    if [ "$(picture_sum "$work/headless.png")" = "$shown" ]; then
        match=$iterations
        break
    fi
done
[ -n "$match" ] || fail "the window's picture is none of the headless pictures after 20 to 250 iterations"
echo "the window shows the raster after $match iterations, drawn frame by frame from its changes"
focus_window
xdotool key F1
wait_for_exit 5000
expect_clean_end "partial updates"
echo "PASS"
