#!/usr/bin/env bash
# ctest label: slow
# --telnet at the socket level, the test as the caller's client: see
# telnet_socket.py.
exec /usr/bin/python3 "$(dirname "$0")/telnet_socket.py" "$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO}")"
