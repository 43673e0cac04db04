#!/usr/bin/env bash
# ctest label: slow
# The window under a window manager (openbox) on a 1600x1060 screen:
# - its first size fits the screen with the manager's frame: three screen
#   lines per raster line (1400x1050) would, the frame would not, so it is
#   two (933x700);
# - Alt+Enter switches to desktop full screen (the whole 1600x1060) and
#   back, and the intro goes on;
# - minimised, it uses (next to) no processor time: under 0.15 s of it
#   over two seconds, where drawing frames costs several times
#   that; restored, it goes on;
# - maximised, it is still the intro; closed by the manager (as the user
#   closing the window), it ends with exit status 0;
# - started with --fullscreen, it covers the screen, and Alt+Enter gives the
#   window of the first size, fitted with its frame.
source "$(dirname "$0")/window_common.bash"
start_xvfb 1600x1060
start_window_manager

start_intro /dev/null
wait_for_window
# The frame becomes known a moment after the window is shown.
deadline=$(( $(now_ms) + 5000 ))
while :; do
    window_geometry
    [ "${win_width}x${win_height}" != 933x700 ] || break
    [ "$(now_ms)" -lt "$deadline" ] || fail "the first size is ${win_width}x${win_height}, not 933x700"
    sleep 0.05
done
echo "first size: ${win_width}x${win_height}"

# wait_for_size WIDTHxHEIGHT WHAT
wait_for_size() {
    local deadline=$(( $(now_ms) + 5000 ))
    while :; do
        window_geometry
        [ "${win_width}x${win_height}" != "$1" ] || break
        [ "$(now_ms)" -lt "$deadline" ] || fail "$2: the window is ${win_width}x${win_height}, not $1"
        sleep 0.05
    done
    intro_running || fail "$2 ended the intro"
    echo "$2: ${win_width}x${win_height}"
}

timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key alt+Return
wait_for_size 1600x1060 "Alt+Enter"
xdotool key alt+Return
wait_for_size 933x700 "Alt+Enter again"

# Time spent in the intro while minimised.
timeout 5 xdotool windowminimize --sync "$window" || fail "the window did not minimise"
sleep 0.2
minimised_from=$(cpu_ticks)
sleep 2
minimised_to=$(cpu_ticks)
intro_running || fail "minimising ended the intro"
ticks_per_second=$(getconf CLK_TCK)
used_ms=$(( (minimised_to - minimised_from) * 1000 / ticks_per_second ))
echo "minimised: ${used_ms} ms of processor time in 2 s"
[ "$used_ms" -lt 150 ] || fail "minimised, the intro used ${used_ms} ms of processor time in 2 s"

timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowmap "$window"
expect_running 300 "restoring"
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
deadline=$(( $(now_ms) + 5000 ))
while :; do
    window_geometry
    [ "$win_width" -le 933 ] || break
    [ "$(now_ms)" -lt "$deadline" ] || fail "maximising left the window at ${win_width}x${win_height}"
    sleep 0.05
done
expect_running 300 "maximising"
echo "maximised: ${win_width}x${win_height}"

sent=$(now_ms)
wmctrl -i -c "$window"
wait_for_exit 3000
expect_clean_end "closing"
echo "closed by the window manager: ended after $(( exit_ms - sent )) ms with status 0"

start_intro /dev/null --fullscreen
wait_for_window
wait_for_size 1600x1060 "--fullscreen"
timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key alt+Return
wait_for_size 933x700 "Alt+Enter from --fullscreen"
xdotool key Escape
wait_for_exit 3000
expect_clean_end "Escape"
echo "PASS"
