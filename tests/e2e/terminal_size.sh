#!/usr/bin/env bash
# ctest label: slow
# The terminal host lays the picture out for the screen it has: too small
# (under 80x24) one line asking for more, 24 to 43 rows the bottom of the
# grid with the banner and both credit lines, 44 rows or more all of it,
# centred; resizing lays it out again, and a key ends the run whatever the
# size.
# Usage: terminal_size.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

credit_2="tHe FaRoLiX-TeAMZ [WHQ]"
row_shows() { capture | sed -n "$1p" | grep -qF -- "$2"; }

start_pane 40 20
rm -f "$work/status"
type_line "clear; $(printf '%q' "$program") --terminal; echo \$? > $work/status"

wait_until 10 row_shows 1 "Please make the screen at least 80x24 (i" || fail "no request for a larger screen in 40x20"
pane_lacks "WaSTeLaND" || fail "a picture beside the request in 40x20"

tmux_ resize-window -t e2e -x 80 -y 44
wait_until 5 pane_shows "$credit_2" || fail "no picture after growing to 80x44"
pane_lacks "Please make" || fail "the request stayed after growing to 80x44"

# 30 rows: grid rows 14..43, so the banner (22) is on row 9 and the second
# credit line (43) on the last; the 20 columns over are shared out.
tmux_ resize-window -t e2e -x 100 -y 30
wait_until 5 row_shows 30 "$(printf '%37s' '')$credit_2" || fail "the second credit line is not on row 30 in 100x30"
wait_until 5 row_shows 9 "NeoN WaSTeLaNDzZ" || fail "no banner on row 9 in 100x30"
pane_lacks "Please make" || fail "a request in 100x30"

tmux_ resize-window -t e2e -x 79 -y 30
wait_until 5 row_shows 1 "Please make the screen at least 80x24 (it is 79x30); a key ends" || fail "no request in 79x30"

tmux_ send-keys -t e2e F1
wait_until 5 file_written "$work/status" || fail "F1 did not end the run on a screen too small"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
echo "PASS"
