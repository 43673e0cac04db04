#!/usr/bin/env bash
# Terminals that claim pixel sizes no screen has: see terminal_claimed_pixels.py.
exec /usr/bin/python3 "$(dirname "$0")/terminal_claimed_pixels.py" "$1"
