#!/usr/bin/env bash
# ctest label: slow
# The terminal host in an 80x44 tmux pane: the credit lines and the banner
# appear as text, with stars as Braille, in the colour depth asked for.
# Usage: terminal_picture.sh <bbs-intro> <tests-dir>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_tmux.bash"

start_pane 80 44
run() {
    rm -f "$work/status"
    type_line "clear; $(printf '%q' "$program") $1; echo \$? > $work/status"
}

credit_1="AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo"
credit_2="tHe FaRoLiX-TeAMZ [WHQ]"

run "--terminal"
wait_until 10 pane_shows "$credit_1" || fail "no first credit line"
wait_until 5 pane_shows "$credit_2" || fail "no second credit line"
# The banner is typed over about two seconds, again and again.
wait_until 10 pane_shows "NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX" || fail "no banner"
capture | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' || fail "no stars (Braille) in the picture"
# TERM=screen: the 16 ANSI colours, the second credit line in bright white.
tmux_ capture-pane -e -p -t e2e | grep -qF $'\e[97mtHe' || fail "second credit line not bright white"
tmux_ send-keys -t e2e F1
wait_until 5 file_written "$work/status" || fail "F1 did not end the run"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"

for depth in "256:38;5;231" "24bit:38;2;255;255;255"; do
    run "--terminal --colors ${depth%%:*}"
    wait_until 10 pane_shows "$credit_2" || fail "no picture with --colors ${depth%%:*}"
    tmux_ capture-pane -e -p -t e2e | grep -qF $'\e['"${depth#*:}mtHe" \
        || fail "--colors ${depth%%:*}: the second credit line is not in ${depth#*:}"
    tmux_ send-keys -t e2e q
    wait_until 5 file_written "$work/status" || fail "q did not end the run"
done

# The Linux console has no Braille: stars are dots.
rm -f "$work/status"
type_line "clear; TERM=linux $(printf '%q' "$program") --terminal; echo \$? > $work/status"
wait_until 10 pane_shows "$credit_2" || fail "no picture with TERM=linux"
sleep 0.5
! capture | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' || fail "Braille with TERM=linux"
[ "$(capture | head -n 20 | tr -cd . | wc -c)" -gt 5 ] || fail "no dots for the stars with TERM=linux"
tmux_ send-keys -t e2e q
wait_until 5 file_written "$work/status" || fail "q did not end the TERM=linux run"
echo "PASS"
