#!/usr/bin/env bash
# The cell picture's files (animated ANSI, asciicast, XBIN, 80x25 ANSI art
# and their SAUCE records) as pv, tmux, asciinema and ansilove show them;
# see cell_files.py.
set -u
for tool in tmux pv asciinema ansilove; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        if [ -n "${BBS_ALLOW_SKIP:-}" ]; then
            echo "$tool is missing: skipped"
            exit 77
        fi
        echo "$tool is missing (scripts/install-deps installs it)" >&2
        exit 1
    fi
done
exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/cell_files.py" "$1"
