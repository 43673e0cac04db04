#!/usr/bin/env bash
# With no options and no display to open a window on, the program shows the
# intro in the terminal on its standard output: with no display named at
# all, and with a DISPLAY whose server takes the connection and never
# answers (the wait for it is bounded).
# Usage: terminal_fallback.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"
tests_dir=$2

/usr/bin/python3 "$tests_dir/e2e/silent_listener.py" >"$work/silent-port" &
silent_pid=$!
trap 'kill "$silent_pid" 2>/dev/null || true; cleanup' EXIT
wait_until 15 file_written "$work/silent-port" || fail "the silent listener did not start"
silent="127.0.0.1:$(( $(head -n1 "$work/silent-port") - 6000 ))"

# start_pane's environment has neither DISPLAY nor WAYLAND_DISPLAY.
start_pane 80 44
for display in none "$silent"; do
    rm -f "$work/status"
    environment=""
    # Past the silent X server the window program tries SDL's other display
    # drivers, whose libraries (D-Bus) leave allocations behind, as the
    # window scripts say: no leak check at exit for that run.
    [ "$display" = none ] || environment="DISPLAY=$display ASAN_OPTIONS=detect_leaks=0 "
    type_line "clear; $environment$(printf '%q' "$program"); echo \$? > $work/status"
    # The silent display is given up after a few seconds.
    wait_until 30 pane_shows "tHe FaRoLiX-TeAMZ [WHQ]" || fail "DISPLAY $display: no intro in the terminal"
    tmux_ send-keys -t e2e Enter
    wait_until 5 file_written "$work/status" || fail "DISPLAY $display: Enter did not end the run"
    [ "$(cat "$work/status")" = 0 ] || fail "DISPLAY $display: exit status $(cat "$work/status")"
    echo "DISPLAY $display: the intro in the terminal"
done
echo "PASS"
