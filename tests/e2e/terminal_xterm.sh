#!/usr/bin/env bash
# ctest label: slow
# The terminal host in a real xterm on a virtual X display: it finds out by
# itself that the terminal shows pixels (sixel, as a VT340), and the picture,
# frozen after 15,000 iterations and scaled back to 640x350, is the headless
# host's (smoothed as in the window with xterm's 1024 colour registers,
# nearest neighbour with a VT340's 16); then the keys that end the intro on
# a PC end it and the others do not, typed with xdotool into xterm with its
# default settings.
# Usage: terminal_xterm.sh <bbs-intro> <tests-dir>
source "$(dirname "$0")/real_terminal.bash"
start_xvfb 1400x1100
# xterm says it has 1024 colour registers: the picture is as sharp as the
# window's, smoothed in the last step.
picture_matches xterm 15000 sharp
echo "xterm: the picture after 15000 iterations matches"
# With 16 (a real VT340's), nearest neighbour in the palette's colours.
xterm_resource='XTerm*numColorRegisters: 16' picture_matches xterm 15000 nearest
echo "xterm: and with 16 colour registers"
key_table xterm
echo "PASS"
