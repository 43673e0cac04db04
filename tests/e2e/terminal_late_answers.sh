#!/usr/bin/env bash
# A terminal that answers the start-up questions late: see terminal_late_answers.py.
exec /usr/bin/python3 "$(dirname "$0")/terminal_late_answers.py" "$1"
