#!/usr/bin/env bash
# The README repeats --help word for word, so the two cannot drift apart.
set -u
binary=$1
readme="$2/../README.md"
help=$("$binary" --help) || { echo "FAIL: --help"; exit 1; }
documented=$(sed -n '/^## Using it/,/^Examples:/p' "$readme" | sed -n '/^```$/,/^```$/p' | sed '1d;$d')
if [ "$help" != "$documented" ]; then
    echo "FAIL: the README's usage block differs from --help:"
    diff <(printf '%s\n' "$help") <(printf '%s\n' "$documented")
    exit 1
fi
echo "README and --help agree"
