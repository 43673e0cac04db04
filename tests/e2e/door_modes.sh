#!/usr/bin/env bash
# ctest label: slow
# --door FILE with a board's drop files and connections: see door_modes.py.
exec /usr/bin/python3 "$(dirname "$0")/door_modes.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
