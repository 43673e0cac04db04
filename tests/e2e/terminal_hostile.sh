#!/usr/bin/env bash
# The terminal host against a hostile terminal and environment, on a
# pseudo-terminal the test drives: see terminal_hostile.py.
exec /usr/bin/python3 "$(dirname "$0")/terminal_hostile.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
