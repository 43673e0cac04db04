#!/usr/bin/env bash
# ctest label: slow
# --telnet behind xinetd, called by Debian's telnet client through a code
# page 437 relay in tmux, and 50 callers at once: see telnet_xinetd.py.
exec /usr/bin/python3 "$(dirname "$0")/telnet_xinetd.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
