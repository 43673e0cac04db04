# Shared by the end-to-end tests that collect failures and report them at
# the end (sourced, not a test itself).
#
# After sourcing: $binary is the program under test, $work a scratch
# directory that goes at exit, $failures the count so far, and fail MESSAGE
# to print a failure and count it.
set -u
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
