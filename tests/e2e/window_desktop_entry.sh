#!/usr/bin/env bash
# The desktop entry belongs to the window it starts: docks and task bars
# match a window to its entry (and so show the entry's name and icon) by
# the window's WM_CLASS, which must be the entry's StartupWMClass. The
# entry's Exec, run as a menu runs it (no arguments, standard input
# /dev/null), opens that window.
source "$(dirname "$0")/window_common.bash"
require_tools xprop
entry="$tests_dir/../data/io.github.bbs_intro.BbsIntro.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
[ "$(sed -n 's/^Exec=//p' "$entry" | head -1)" = bbs-intro ] || fail "the desktop entry does not run plain bbs-intro"
start_xvfb

start_intro /dev/null
wait_for_window
class=$(xprop -id "$window" WM_CLASS)
# WM_CLASS(STRING) = "instance", "class"
[ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] ||
    fail "the window's class is '$class', the desktop entry's StartupWMClass '$wm_class'"
xdotool windowclose "$window"
wait_for_exit 3000
expect_clean_end "windowclose"
echo "window class $wm_class, as the desktop entry says"
echo "PASS"
