#!/usr/bin/env bash
# ctest label: slow
# The terminal host in a pane too small for the picture shows its top left
# part and says how big the terminal must be; resizing redraws.
# Usage: terminal_size.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 40 20
rm -f "$work/status"
type_line "clear; $(printf '%q' "$program") --terminal; echo \$? > $work/status"

wait_until 10 pane_has "Resize to at least 80x44 (now 40x20)" || fail "no size hint in 40x20"
[ "$(capture | tail -n 1)" = "Resize to at least 80x44 (now 40x20)" ] || fail "the hint is not on the last line"

tmux_ resize-window -t e2e -x 80 -y 44
wait_until 5 pane_shows "tHe FaRoLiX-TeAMZ [WHQ]" || fail "no picture after growing to 80x44"
pane_lacks "Resize to" || fail "the hint stayed after growing to 80x44"

tmux_ resize-window -t e2e -x 100 -y 30
wait_until 5 pane_has "Resize to at least 80x44 (now 100x30)" || fail "no size hint in 100x30"
# The text rows that fit are still drawn: the banner is on row 22.
wait_until 10 pane_shows "NeoN WaSTeLaNDzZ" || fail "no banner in 100x30"

tmux_ send-keys -t e2e F1
wait_until 5 file_written "$work/status" || fail "F1 did not end the run"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
echo "PASS"
