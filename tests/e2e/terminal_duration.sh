#!/usr/bin/env bash
# --duration in the terminal: the run ends by itself after that long, with
# status 0 and the shell's screen back, as a key would end it; a key still
# ends it sooner.
# Usage: terminal_duration.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 80 44
quoted=$(printf '%q' "$program")
credit_2="tHe FaRoLiX-TeAMZ [WHQ]"

type_line "clear; s=\$(date +%s%N); $quoted --terminal --duration 1.5; echo \$? \$(( (\$(date +%s%N) - s) / 1000000 )) > $work/status; echo MARKER-AFTER"
wait_until 10 pane_shows "$credit_2" || fail "no picture"
wait_until 10 file_written "$work/status" || fail "--duration 1.5 did not end the run"
read -r status elapsed <"$work/status"
[ "$status" = 0 ] || fail "--duration: exit status $status"
((elapsed >= 1500)) || fail "--duration 1.5 ended after $elapsed ms"
# Late only by what a loaded machine may add (the loop's own timing is a
# fake-clock unit test).
((elapsed < 30000)) || fail "--duration 1.5 ended only after $elapsed ms"
wait_until 5 pane_has MARKER-AFTER || fail "the shell did not go on"
pane_lacks "$credit_2" || fail "the picture is still on the screen"

# A key still ends it at once.
rm -f "$work/status"
type_line "clear; $quoted --terminal --duration 60; echo \$? > $work/status"
wait_until 10 pane_shows "$credit_2" || fail "no picture with --duration 60"
tmux_ send-keys -t e2e F1
wait_until 5 file_written "$work/status" || fail "F1 did not end a run with --duration"
[ "$(cat "$work/status")" = 0 ] || fail "F1 with --duration: exit status $(cat "$work/status")"
echo "PASS"
