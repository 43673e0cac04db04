#!/usr/bin/env bash
# The exit statuses as a script sees them, one row per way a run can end:
# 0 for the normal end, 1 after a run-time error or a failed write, 2 for
# bad usage. (128 + N after signal N: hostile_signals.sh, terminal_signals.sh
# and window_signal.sh; the window closed: window_close.sh.)
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"
: >"$work/empty"
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

# expected status | standard input | standard output | arguments
cases=(
    "0|/dev/null|file|--headless --iterations 100 --screenshot $work/a.png"
    "0|empty|file|--headless --iterations 1000 --screenshot $work/b.png"
    "0|/dev/null|file|--headless --iterations 3 --"
    "0|/dev/null|file|--help"
    "0|/dev/null|file|--version"
    "1|/dev/null|/dev/full|--help"
    "1|/dev/null|/dev/full|--version"
    "1|/dev/null|/dev/full|-h"
    "1|/dev/null|file|--headless --screenshot $work/missing/c.png"
    "1|/dev/null|file|--headless --iterations 10 --record $work/missing/c.gif"
    "1|/dev/null|file|"
    "1|empty|file|"
    "1|/dev/null|file|--terminal"
    "1|/dev/null|/dev/full|"
    "2|/dev/null|file|--bogus"
    "2|/dev/null|file|stray"
    "2|/dev/null|file|-- stray"
    "2|/dev/null|file|--headless --iterations"
    "2|/dev/null|file|--headless --terminal"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r expected input output arguments <<<"$entry"
    [ "$input" = empty ] && input=$work/empty
    [ "$output" = file ] && output=$work/out
    # shellcheck disable=SC2086
    timeout 20 "${no_display[@]}" "$binary" $arguments <"$input" >"$output" 2>"$work/err"
    status=$?
    row="'$arguments' <$input >$output"
    if [ "$status" != "$expected" ]; then
        fail "$row: exit status $status, not $expected ($(head -c 200 "$work/err"))"
        continue
    fi
    # A failure says why, on standard error; a normal end says nothing there.
    if [ "$expected" = 0 ]; then
        [ -s "$work/err" ] && fail "$row: wrote to standard error: $(cat "$work/err")"
    else
        [ -s "$work/err" ] || fail "$row: status $status but no reason on standard error"
    fi
    echo "ok $status: $row"
done

# A run-time error keeps its report on standard output.
"${no_display[@]}" "$binary" </dev/null >"$work/out" 2>/dev/null
printf '\r\nUnzul\303\244ssiger Funktionsaufruf in graphics_surface.set_screen_mode\r\n' >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "the report of error 5 is not on standard output as it stands"

# The help says what each status means.
"$binary" --help >"$work/help"
for status in 0 1 2 128+N; do
    grep -q "^  $status  " "$work/help" || fail "--help does not say what status $status means"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS"
