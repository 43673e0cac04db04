#!/usr/bin/env bash
# A window program built with BBS_WINDOW_WITHOUT_X11 carries no trace of the
# X11 window watch: it never names libX11 or Xlib's error handler, so it
# runs with an SDL that has no X11 and on machines without libX11.
#   window_x11_watch.sh BBS_INTRO_WINDOW
set -u
program=$1
failures=0
for name in libX11.so.6 XSetErrorHandler; do
    if grep -q -a -F "$name" "$program"; then
        echo "FAIL: $program names $name"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "no X11 watch in $program"
[ "$failures" -eq 0 ]
