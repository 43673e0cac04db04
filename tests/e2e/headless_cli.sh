#!/usr/bin/env bash
# The headless command line as a user meets it: help, version, bad options,
# deterministic screenshots and the early end on redirected input.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"

"$binary" --help >"$work/help" 2>"$work/help.err" || fail "--help exit status"
grep -q '^Usage: bbs-intro' "$work/help" || fail "--help prints the usage"
[ -s "$work/help.err" ] && fail "--help writes to stderr"
"$binary" --version | grep -q '^bbs-intro ' || fail "--version"

# A bad option: one error line and the hint on stderr, nothing on stdout, no file.
for args in "--bogus" "--headless --iterations nine --screenshot $work/bad.png" "--window 3"; do
    # shellcheck disable=SC2086
    "$binary" $args >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -ne 0 ] || fail "'$args' exits 0"
    [ -s "$work/out" ] && fail "'$args' writes to stdout"
    [ "$(wc -l <"$work/err")" -eq 2 ] || fail "'$args': expected two lines on stderr, got: $(cat "$work/err")"
    grep -q "Try 'bbs-intro --help'" "$work/err" || fail "'$args': no usage hint"
done
[ -e "$work/bad.png" ] && fail "a bad option still wrote the screenshot"

# The same run gives the same picture, byte for byte.
for n in 0 1000; do
    "$binary" --headless --iterations $n --screenshot "$work/a$n.png" </dev/null >"$work/out" || fail "run $n"
    "$binary" --headless --iterations $n --screenshot "$work/b$n.png" </dev/null || fail "second run $n"
    cmp -s "$work/a$n.png" "$work/b$n.png" || fail "screenshots after $n iterations differ between runs"
    [ -s "$work/out" ] && fail "a normal run writes to stdout"
done
cmp -s "$work/a0.png" "$work/a1000.png" && fail "1000 iterations changed nothing"

# Headless has no keyboard: redirected input is left alone, and the run
# goes on for its whole count.
: >"$work/empty"
"$binary" --headless --iterations 1000 --screenshot "$work/empty.png" <"$work/empty" || fail "empty input run"
cmp -s "$work/empty.png" "$work/a1000.png" || fail "an empty standard input changed the headless run"
printf 'xyz' | { "$binary" --headless --iterations 1000 --screenshot "$work/piped.png"; cat >"$work/left"; } \
    || fail "piped input run"
cmp -s "$work/piped.png" "$work/a1000.png" || fail "piped input changed the headless run"
[ "$(cat "$work/left")" = xyz ] || fail "the headless run read standard input"

# A recording: an animated GIF, written only when the run is done.
"$binary" --headless --iterations 300 --record "$work/run.gif" --screenshot "$work/run.png" || fail "recording run"
[ "$(head -c 6 "$work/run.gif")" = "GIF89a" ] || fail "the recording is not a GIF"
ls "$work" | grep -q partial && fail "a temporary file was left behind"
"$binary" --headless --iterations 10 --record "$work/missing/run.gif" 2>"$work/err" && fail "an unwritable recording exits 0"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "an unwritable recording: expected one line on stderr"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "headless command line: all checks passed"
