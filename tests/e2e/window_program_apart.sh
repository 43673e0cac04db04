#!/usr/bin/env bash
# SDL and the display libraries belong to the window program alone:
# a headless or terminal run never loads them, a window run is handed over
# to bbs-intro-window (beside bbs-intro), and without that program a window
# run ends as on a PC without the graphics mode, saying why.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"

LD_DEBUG=files "$binary" --headless --iterations 100 </dev/null >/dev/null 2>"$work/loaded" || fail "headless run"
grep -q 'file=' "$work/loaded" || fail "LD_DEBUG shows no loaded libraries at all"
if grep -Eo 'file=[^ ]*(SDL|X11|xcb|GL)[^ ]*' "$work/loaded" | sort -u | grep .; then
    fail "a headless run loads display libraries"
fi

[ -x "$(dirname "$binary")/bbs-intro-window" ] || fail "no bbs-intro-window beside bbs-intro"

# Alone in a directory, with no display: the reason on stderr, the
# run-time error report on stdout, exit status 1.
cp "$binary" "$work/bbs-intro"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/bbs-intro" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "without the window program: exit status $status, not 1"
grep -q 'bbs-intro-window is not installed' "$work/err" || fail "without the window program: $(cat "$work/err")"
grep -q 'Unzulässiger Funktionsaufruf' "$work/out" || fail "without the window program: no run-time error report"

[ "$failures" -eq 0 ] || exit 1
echo PASS
