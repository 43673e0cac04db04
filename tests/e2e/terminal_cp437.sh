#!/usr/bin/env bash
# The terminal host in code page 437 on pseudo-terminals of the sizes BBS
# callers have, read back as their terminals show it: see terminal_cp437.py.
exec /usr/bin/python3 "$(dirname "$0")/terminal_cp437.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
