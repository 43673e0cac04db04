#!/usr/bin/env bash
# ctest label: slow
# Keys in the terminal host: a key ends the run with status 0 and the shell's
# screen comes back as it was; a key typed after the ending one stays for the
# shell; a key sent as an escape sequence is taken whole; Ctrl+Z, Ctrl+S and
# a lone Esc are keys like any other.
# Usage: terminal_keys.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 80 44
quoted=$(printf '%q' "$program")
credit_2="tHe FaRoLiX-TeAMZ [WHQ]"

# Runs the intro after `before`, presses `keys`, and waits for the status.
run_and_press() {
    local before=$1 after=$2
    shift 2
    rm -f "$work/status"
    type_line "$before $quoted --terminal; echo \$? > $work/status; $after"
    wait_until 10 pane_shows "$credit_2" || fail "no picture (before $*)"
    tmux_ send-keys -t e2e "$@"
    wait_until 5 file_written "$work/status" || fail "'$*' did not end the run"
    [ "$(cat "$work/status")" = 0 ] || fail "'$*': exit status $(cat "$work/status")"
}

# The shell's screen is back, with what it showed before.
run_and_press "clear; echo MARKER-BEFORE;" "echo MARKER-AFTER" F1
wait_until 5 pane_has MARKER-AFTER || fail "the shell did not go on after F1"
pane_has MARKER-BEFORE || fail "the screen before the run is not back"
pane_lacks "$credit_2" || fail "the picture is still on the screen"

# With standard input /dev/null or closed (as a launcher may leave it) the
# keys still come from the terminal.
for redirect in "</dev/null" "<&-"; do
    rm -f "$work/status"
    type_line "clear; $quoted --terminal $redirect; echo \$? > $work/status"
    wait_until 10 pane_shows "$credit_2" || fail "no picture with standard input $redirect"
    tmux_ send-keys -t e2e F1
    wait_until 5 file_written "$work/status" || fail "F1 did not end the run with standard input $redirect"
    [ "$(cat "$work/status")" = 0 ] || fail "standard input $redirect: exit status $(cat "$work/status")"
done
# Two keys at once: the second is read by the shell.
run_and_press "clear;" "read -t 3 -n 1 c; echo \"got:[\$c]\"" x y
wait_until 5 pane_has "got:[y]" || fail "the second key did not stay for the shell"

# An escape sequence is one key: nothing of it is left for the shell.
for key in Up F5 PageDown; do
    run_and_press "clear;" "read -t 1 -n 1 c; echo \"left:[\$c]\"" "$key"
    wait_until 5 pane_has "left:[" || fail "the shell did not go on after $key"
    pane_has "left:[]" || fail "$key left bytes for the shell"
done

# Signals and flow control are off: these are keys.
for key in C-z C-s C-c Escape; do
    run_and_press "clear;" "echo DONE" "$key"
    wait_until 5 pane_has DONE || fail "the shell did not go on after $key"
    pane_lacks Stopped || fail "$key stopped the program"
done
echo "PASS"
