#!/usr/bin/env bash
# Signals to the terminal host: SIGTSTP gives the terminal back and stops,
# SIGCONT takes it again and redraws, SIGTERM, SIGINT, SIGHUP and SIGQUIT end
# the run with status 128 + the signal number; after each the terminal
# settings are exactly what they were before.
# Usage: terminal_signals.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 80 44
credit_2="tHe FaRoLiX-TeAMZ [WHQ]"
tty=$(tmux_ display-message -p -t e2e '#{pane_tty}')

# The pane runs this: settings before, the intro (its process id noted),
# its status, settings after.
cat > "$work/run.sh" <<EOF
stty -g > "$work/before"
echo MARKER-BEFORE
bash -c 'echo \$\$ > "$work/pid"; exec "\$0" --terminal' $(printf '%q' "$program")
echo \$? > "$work/status"
stty -g > "$work/after"
echo MARKER-AFTER
EOF

start_run() {
    rm -f "$work/pid" "$work/status" "$work/before" "$work/after"
    type_line "clear; bash $work/run.sh"
    wait_until 10 pane_shows "$credit_2" || fail "no picture"
    wait_until 5 file_written "$work/pid" || fail "no process id"
    pid=$(cat "$work/pid")
}
state_of() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
is_stopped() { [ "$(state_of "$pid")" = T ]; }
is_running() { [ "$(state_of "$pid")" != T ]; }
# settings_back WHAT SIGNAL: the run ended by SIGNAL gave everything back.
settings_back() {
    wait_until 5 file_written "$work/after" || fail "$1: the run did not end"
    local expected=$((128 + $(kill -l "$2")))
    [ "$(cat "$work/status")" = "$expected" ] || fail "$1: exit status $(cat "$work/status"), not $expected"
    cmp -s "$work/before" "$work/after" || fail "$1: stty -g was $(cat "$work/before"), is $(cat "$work/after")"
    wait_until 5 pane_has MARKER-AFTER || fail "$1: the shell did not go on"
    pane_has MARKER-BEFORE || fail "$1: the screen before the run is not back"
}

# Stop from outside: the screen and the settings are the shell's while it
# is stopped; continued, it draws the picture again.
start_run
kill -TSTP "$pid"
wait_until 5 is_stopped || fail "SIGTSTP did not stop the program"
wait_until 5 pane_has MARKER-BEFORE || fail "stopped, but the screen is not given back"
pane_lacks "$credit_2" || fail "stopped, but the picture is still shown"
[ "$(stty -g < "$tty")" = "$(cat "$work/before")" ] || fail "stopped, but the terminal is still in raw mode"
kill -CONT "$pid"
wait_until 5 is_running || fail "SIGCONT did not continue the program"
wait_until 5 pane_shows "$credit_2" || fail "continued, but no picture"
pane_lacks MARKER-BEFORE || fail "continued, but the shell's screen is still shown"
kill -TERM "$pid"
settings_back "SIGTERM after a stop" TERM

for signal in INT HUP QUIT; do
    start_run
    kill -"$signal" "$pid"
    settings_back "SIG$signal" "$signal"
done
echo "PASS"
