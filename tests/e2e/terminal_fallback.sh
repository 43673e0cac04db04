#!/usr/bin/env bash
# With no options and no display to open a window on, the program shows the
# intro in the terminal on its standard output.
# Usage: terminal_fallback.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

# start_pane's environment has neither DISPLAY nor WAYLAND_DISPLAY.
start_pane 80 44
rm -f "$work/status"
type_line "clear; $(printf '%q' "$program"); echo \$? > $work/status"
wait_until 10 pane_shows "tHe FaRoLiX-TeAMZ [WHQ]" || fail "no intro in the terminal without a window"
tmux_ send-keys -t e2e Enter
wait_until 5 file_written "$work/status" || fail "Enter did not end the run"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
echo "PASS"
