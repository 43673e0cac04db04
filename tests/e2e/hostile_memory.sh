#!/usr/bin/env bash
# Memory that runs out, at every size where an allocation can fail. The
# address-space limit (ulimit -v) is stepped from the least the program
# needs to start up to where a headless run with a screenshot and a
# recording succeeds; at every step the run must end in one of three ways:
# - status 0, the screenshot and the recording written;
# - run-time error 7 ("Speicherkapazität reicht nicht aus") reported on
#   standard output, status 1: the intro's own memory (the surface, the star
#   tables) ran out;
# - one line on standard error, status 1: a host's own memory (its buffers,
#   the PNG or GIF encoder's) ran out;
# and never an abort, a crash, a core file or a half-written file. Each of
# the three must show up somewhere in the sweep.
source "$(dirname "$0")/hostile_common.bash"

# The sanitizers reserve terabytes of address space: no limit fits them.
if grep -q __asan_init "$program"; then
    echo "built with AddressSanitizer: skipped"
    exit 77
fi

cd "$scratch" || exit 1
ulimit -c unlimited 2>/dev/null || true

starts() { (ulimit -v "$1" && exec "$program" --version) >/dev/null 2>&1; }
# The least limit (in KiB) at which the program starts at all.
low=1024 high=262144
starts "$high" || { fail "does not start with $high KiB"; finish; }
while ((high - low > 64)); do
    middle=$(((low + high) / 2))
    if starts "$middle"; then high=$middle; else low=$middle; fi
done

successes=0 error_sevens=0 host_reasons=0
report_7=$(printf 'Speicherkapazit\303\244t reicht nicht aus in ')
step=16
for ((limit = high; limit <= high + 8192; limit += step)); do
    rm -f shot.png run.gif out err
    (ulimit -v "$limit" && exec "$program" --headless --iterations 10 --screenshot shot.png --record run.gif) \
        </dev/null >out 2>err
    status=$?
    what="at $limit KiB"
    leftovers=$(find . -maxdepth 1 -name '*.partial-*' | head -n 1)
    [ -z "$leftovers" ] || fail "$what: a temporary file was left: $leftovers"
    if [ "$status" = 0 ]; then
        "${png_check[@]}" valid shot.png || fail "$what: status 0 without a valid screenshot"
        [ "$(head -c 6 run.gif 2>/dev/null)" = GIF89a ] || fail "$what: status 0 without the recording"
        successes=$((successes + 1))
        # Well above the last failure nothing new happens.
        ((successes >= 8)) && break
        continue
    fi
    successes=0
    if [ "$status" != 1 ]; then
        fail "$what: status $status ($(head -c 200 err))"
    elif [ "$(head -c 2 out | od -An -tx1 | tr -d ' ')" = 0d0a ] && grep -qF "$report_7" out; then
        error_sevens=$((error_sevens + 1))
    elif one_reason_line err && [ ! -s out ]; then
        host_reasons=$((host_reasons + 1))
    else
        fail "$what: status 1 but neither the report of error 7 nor one line ($(head -c 200 out) / $(head -c 200 err))"
    fi
    grep -q 'terminate called' err && fail "$what: an uncaught exception"
done
echo "from $high KiB in steps of $step: $error_sevens runs with error 7, $host_reasons with a host's reason"
check "the sweep reached a run that succeeds" test "$successes" -gt 0
check "some limit ran the intro out of memory: run-time error 7" test "$error_sevens" -gt 0
check "some limit ran a host's buffers out of memory: one line" test "$host_reasons" -gt 0
cores=$(find . -name 'core*' -print)
check "no core file${cores:+: $cores}" test -z "$cores"

finish
