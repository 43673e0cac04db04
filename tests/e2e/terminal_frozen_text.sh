#!/usr/bin/env bash
# ctest label: slow
# Frozen at a few iteration counts (--start-at N --speed 0) in an 80x44 tmux
# pane, both credit lines read letter for letter: a letter a star has worn
# a few pixels off still reads as itself. The picture holds, a key still
# ends the run, and the set-up's picture is drawn even while standard input
# is a pipe that says nothing.
# Usage: terminal_frozen_text.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 80 44
quoted=$(printf '%q' "$program")
credit_1="AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo"
credit_2="tHe FaRoLiX-TeAMZ [WHQ]"

# 15,000 iterations are a minute at the default pace.
for n in 0 5000 15000; do
    rm -f "$work/status"
    type_line "clear; $quoted --terminal --start-at $n --speed 0; echo \$? > $work/status"
    wait_until 10 pane_has "$credit_2" || fail "$n: no second credit line: $(capture | sed -n 43p)"
    wait_until 5 pane_has "$credit_1" || fail "$n: the first credit line does not read: [$(capture | sed -n 40p)]"
    first=$(capture)
    sleep 0.5
    [ "$(capture)" = "$first" ] || fail "$n: the frozen picture changed"
    tmux_ send-keys -t e2e q
    wait_until 5 file_written "$work/status" || fail "$n: q did not end the frozen run"
    [ "$(cat "$work/status")" = 0 ] || fail "$n: exit status $(cat "$work/status")"
    echo "$n iterations: both credit lines read"
done

# A pipe on standard input that says nothing for a while: the set-up's
# picture is there before the first poll, which waits on the pipe.
rm -f "$work/status"
type_line "clear; sleep 3 | $quoted --terminal; echo \$? > $work/status"
wait_until 2 pane_has "$credit_2" || fail "nothing drawn while the pipe is silent"
wait_until 6 file_written "$work/status" || fail "the end of the pipe did not end the run"
echo "PASS"
