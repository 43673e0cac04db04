#!/usr/bin/env bash
# ctest label: slow
# The window shows the intro: screenshots of the window, scaled back to
# 640x350, match the headless host's picture of the same state.
#
# The window runs at one iteration per second, so a screenshot taken soon
# after the window appears shows the raster after the set-up or after a few
# iterations; it is compared with the headless pictures after 0..10
# iterations and the closest one counts. Each iteration changes only a few
# pixels (a star pair moves, the banner takes a step), so only the right
# state matches.
# - Nearest filter at exactly twice the raster (square pixels, 1280x700):
#   every raster pixel is a 2x2 block, so sampling one pixel of each block
#   gives the raster back exactly: no pixel may differ.
# - Square pixels letterboxed in an 800x350 window: the picture sits 80
#   pixels in, exactly, with black bars on both sides.
# - The default, 4:3 with the sharp filter, in the window's first size on
#   the 1600x1200 screen (1400x1050: three screen lines per raster line):
#   the columns are smoothed, so the screenshot is box-filtered back to
#   640x350 and compared with a tolerance of 30% of the colour range per
#   pixel; at most 16 pixels may be off, where an empty or misplaced
#   picture misses the about 1400 lit pixels of the credits and stars.
source "$(dirname "$0")/window_common.bash"
require_tools import convert compare
start_xvfb

for iterations in 0 1 2 3 4 5 6 7 8 9 10; do
    headless_picture "$iterations" "$work/headless-$iterations.png"
done
convert "$work/headless-0.png" -fill black -colorize 100% "$work/black.png"
lit=$(differing_pixels "$work/black.png" "$work/headless-0.png")
[ "$lit" -gt 1000 ] || fail "the headless picture has only $lit lit pixels"

# closest_state PICTURE FUZZ: prints the fewest differing pixels against the
# headless pictures, and after how many iterations.
closest_state() {
    local best=999999 best_iterations=-1 iterations count
    for iterations in 0 1 2 3 4 5 6 7 8 9 10; do
        count=$(differing_pixels "$1" "$work/headless-$iterations.png" "$2")
        case $count in error*) fail "compare: $count" ;; esac
        if [ "$count" -lt "$best" ]; then
            best=$count
            best_iterations=$iterations
        fi
    done
    echo "$best $best_iterations"
}

# check_window NAME EXPECTED_WIDTH EXPECTED_HEIGHT MAX_DIFFERING FUZZ
#     CROP SCALE_FILTER ARGUMENT...
# Starts the intro, waits for its window, screenshots it until the picture
# matches (the first frame may come a moment after the window is mapped),
# then ends it with a key.
check_window() {
    local name=$1 width=$2 height=$3 allowed=$4 fuzz=$5 crop=$6 scale=$7
    shift 7
    start_intro /dev/null --speed 1 "$@"
    wait_for_window
    window_geometry
    [ "$win_width" -eq "$width" ] && [ "$win_height" -eq "$height" ] \
        || fail "$name: the window is ${win_width}x${win_height}, not ${width}x${height}"
    local deadline=$(( $(now_ms) + 8000 )) result=""
    while :; do
        screenshot "$work/screen.png"
        # CROP is relative to the window.
        local crop_width=${crop%%x*} rest=${crop#*x}
        local crop_height=${rest%%+*} offsets=${rest#*+}
        local left=$(( win_x + ${offsets%%+*} )) top=$(( win_y + ${offsets#*+} ))
        convert "$work/screen.png" -crop "${crop_width}x${crop_height}+${left}+${top}" +repage \
            $scale 640x350\! "$work/$name.png"
        result=$(closest_state "$work/$name.png" "$fuzz")
        [ "${result%% *}" -gt "$allowed" ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "$name: the window's picture is $result (differing pixels, iterations) from the headless one"
        sleep 0.1
    done
    echo "$name: ${result%% *} differing pixels against the headless picture after ${result#* } iterations"
    focus_window
    xdotool key F1
    wait_for_exit 5000
    expect_clean_end "$name"
}

check_window nearest-2x 1280 700 0 0 1280x700+0+0 -sample --window 1280x700 --aspect square --filter nearest

check_window letterboxed 800 350 0 0 640x350+80+0 -sample --window 800x350 --aspect square --filter nearest
# The bars beside the picture are black.
for bar in 80x350+0+0 80x350+720+0; do
    convert "$work/screen.png" -crop "${bar%%+*}+$(( win_x + $(echo "$bar" | cut -d+ -f2) ))+$win_y" +repage "$work/bar.png"
    convert "$work/bar.png" -fill black -colorize 100% "$work/bar-black.png"
    count=$(differing_pixels "$work/bar.png" "$work/bar-black.png")
    [ "$count" -eq 0 ] || fail "letterboxed: $count pixels of the bar at $bar are not black"
done

check_window sharp-4x3 1400 1050 16 30% 1400x1050+0+0 "-filter box -resize"
echo "PASS"
