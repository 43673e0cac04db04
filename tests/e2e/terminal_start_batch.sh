#!/usr/bin/env bash
# A start batch nothing else would stop, in the terminal: see terminal_start_batch.py.
exec /usr/bin/python3 "$(dirname "$0")/terminal_start_batch.py" "$1"
