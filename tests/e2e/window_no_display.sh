#!/usr/bin/env bash
# With no display to open a window on (no DISPLAY, no WAYLAND_DISPLAY) and
# standard output not a terminal, the intro does not hang and does not run
# unseen: it says why on one line of standard error and reports run-time
# error 5 on standard output, exit status 1.
source "$(dirname "$0")/window_common.bash"
command -v timeout >/dev/null 2>&1 || skip_or_fail "timeout is not installed"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$binary" </dev/null \
    >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -ne 124 ] || fail "bbs-intro still running after 20 s with no display"
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "standard error is not one line"
grep -q '^bbs-intro: cannot open a window: .' "$work/stderr" || fail "standard error does not give the reason"
grep -q 'graphics_surface.set_screen_mode' "$work/stdout" || fail "no run-time error report on standard output"
echo "no display: $(cat "$work/stderr")"
echo "PASS"
