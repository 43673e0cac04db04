#!/usr/bin/env bash
# --fullscreen covers the whole screen with the whole 4:3 picture, centred,
# on screens of 1600x1200 and 1024x768, both on bare X (a kiosk: no window
# manager to make the window full screen) and under a window manager: the
# window is the screen's size at its corner, and a screenshot is the
# set-up's picture (--speed 0 holds it) scaled to the screen with nearest
# neighbour, credit lines and all (up to 1 % of the pixels, where two ways
# of rounding a scale of 2.5 pick the next raster pixel; a picture shifted
# or cut off differs in far more). On bare X, Alt+Enter fills the screen
# from a window too, and gives the window back.
source "$(dirname "$0")/window_common.bash"
require_tools import convert compare
headless_picture 0 "$work/headless-0.png"

for screen in 1600x1200 1024x768; do
    for manager in none openbox; do
        start_xvfb "$screen"
        [ "$manager" = none ] || start_window_manager
        convert "$work/headless-0.png" -sample "${screen}!" "$work/expected.png"
        start_intro /dev/null --fullscreen --speed 0 --filter nearest
        wait_for_window 30000
        deadline=$(( $(now_ms) + 30000 ))
        previous=""
        while :; do
            window_geometry
            count="(the window is ${win_width}x${win_height}+${win_x}+${win_y})"
            if [ "${win_width}x${win_height}+${win_x}+${win_y}" = "$screen+0+0" ]; then
                screenshot "$work/screen.png"
                count=$(differing_pixels "$work/screen.png" "$work/expected.png")
                # Twice the same, so that the picture is drawn whole.
                if [[ "$count" =~ ^[0-9]+$ ]] && [ "$count" = "$previous" ] \
                    && [ $(( count * 100 )) -lt $(( ${screen%x*} * ${screen#*x} )) ]; then
                    break
                fi
                previous=$count
            fi
            [ "$(now_ms)" -lt "$deadline" ] || fail "$screen, window manager $manager: the screen differs from the whole picture in $count pixels"
            sleep 0.1
        done
        kill -TERM "$intro_pid"
        wait_for_exit 3000
        expect_clean_end "$screen, window manager $manager" 143
        echo "$screen, window manager $manager: the whole picture covers the screen ($count pixels differ)"
        if [ -n "$wm_pid" ]; then
            kill -TERM "$wm_pid"
            wait "$wm_pid" 2>/dev/null || true
            wm_pid=""
        fi
        kill -TERM "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
done
# On bare X, Alt+Enter from a window fills the screen the same way, and
# Alt+Enter again gives the window back at its first size.
start_xvfb 1024x768
start_intro /dev/null --speed 0 --filter nearest
wait_for_window 30000
window_geometry
first="${win_width}x${win_height}"
[ "$first" != 1024x768 ] || fail "the first window already covers the screen"
focus_window
for wanted in 1024x768+0+0 "$first"; do
    xdotool key --window "$window" alt+Return
    deadline=$(( $(now_ms) + 30000 ))
    while :; do
        window_geometry
        now="${win_width}x${win_height}"
        [ "$wanted" != 1024x768+0+0 ] || now+="+${win_x}+${win_y}"
        [ "$now" != "$wanted" ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "Alt+Enter on bare X: the window is $now, not $wanted"
        sleep 0.05
    done
    echo "Alt+Enter on bare X: the window is $now"
done
kill -TERM "$intro_pid"
wait_for_exit 3000
expect_clean_end "Alt+Enter on bare X" 143
echo "PASS"
