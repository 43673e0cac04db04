#!/usr/bin/env bash
# ctest label: slow
# The intro behind sshd's ForceCommand, called by ssh -tt in tmux: see
# ssh_forced_command.py.
exec /usr/bin/python3 "$(dirname "$0")/ssh_forced_command.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
