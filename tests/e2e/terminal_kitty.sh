#!/usr/bin/env bash
# ctest label: slow
# The terminal host in a real kitty on a virtual X display: it finds out by
# itself that the terminal shows pixels (the kitty graphics protocol), and the picture,
# frozen after 15,000 iterations and scaled back to 640x350, is the headless
# host's; then the keys that end the intro on a PC end it and the others do
# not, typed with xdotool into kitty with its default settings.
# Usage: terminal_kitty.sh <bbs-intro> <tests-dir>
source "$(dirname "$0")/real_terminal.bash"
start_xvfb 1400x1100
picture_matches kitty 15000 sharp
echo "kitty: the picture after 15000 iterations matches"
key_table kitty
echo "PASS"
