#!/usr/bin/env bash
# The terminal's cell picture as files: ANSI art (.ans) and UTF-8 text
# (.txt) from a headless run, the same every time, with the credit lines
# readable, and a failed write reported with exit status 1.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"
line_1='AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo'
line_2='tHe FaRoLiX-TeAMZ [WHQ]'

for kind in ans txt; do
    "$binary" --headless --iterations 15000 --screenshot "$work/a.$kind" </dev/null || fail "$kind: run"
    "$binary" --headless --iterations 15000 --screenshot "$work/b.$kind" </dev/null || fail "$kind: second run"
    cmp -s "$work/a.$kind" "$work/b.$kind" || fail "$kind: two runs differ"
done
"$binary" --headless --iterations 15000 --screenshot "$work/upper.ANS" </dev/null || fail "upper-case extension"
cmp -s "$work/a.ans" "$work/upper.ANS" || fail ".ANS is not ANSI art"

# The ANSI art without its SAUCE record (the 0x1A and 128 bytes), read as
# code page 437 with the colour codes taken out.
size=$(stat -c %s "$work/a.ans")
head -c $((size - 129)) "$work/a.ans" | iconv -f CP437 -t UTF-8 | sed 's/\x1b\[[0-9;]*m//g; s/\r$//' >"$work/ans.plain"
[ "$(wc -l <"$work/ans.plain")" -eq 43 ] || fail "ans: expected 43 rows, got $(wc -l <"$work/ans.plain")"
sed -n 40p "$work/ans.plain" | grep -qF "$line_1" || fail "ans: row 40 is not the first credit line: $(sed -n 40p "$work/ans.plain")"
sed -n 43p "$work/ans.plain" | grep -qF "$line_2" || fail "ans: row 43 is not the second credit line"
tail -c 128 "$work/a.ans" | head -c 7 | grep -q SAUCE00 || fail "ans: no SAUCE record at the end"

sed 's/\x1b\[[0-9;]*m//g' "$work/a.txt" >"$work/txt.plain"
[ "$(wc -l <"$work/txt.plain")" -eq 44 ] || fail "txt: expected 44 lines"
sed -n 40p "$work/txt.plain" | grep -qF "$line_1" || fail "txt: line 40 is not the first credit line"
/usr/bin/python3 -c 'import sys; sys.exit(any(len(l) != 80 for l in open(sys.argv[1], encoding="utf-8").read().splitlines()))' \
    "$work/txt.plain" || fail "txt: a line is not 80 characters"

for kind in ans txt; do
    "$binary" --headless --screenshot "$work/missing/x.$kind" </dev/null 2>"$work/err"
    status=$?
    [ $status -eq 1 ] || fail "$kind: a write into a missing directory exits $status"
    grep -q "cannot write" "$work/err" || fail "$kind: no reason given: $(cat "$work/err")"
done

[ $failures -eq 0 ] && echo "ANSI art and text pictures: all checks passed"
exit $((failures > 0))
