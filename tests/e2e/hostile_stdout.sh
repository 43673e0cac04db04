#!/usr/bin/env bash
# Standard output in every shape while a run-time error is reported. The
# default window mode with no display to open, and standard output not a
# terminal (so no terminal fallback), refuses the mode switch: run-time
# error 5. Whatever standard output is (a file, a pipe, a pipe nobody reads,
# /dev/full, closed), the program must neither crash nor hang, exit with
# status 1 (a run-time error ended the run) and give a one-line reason on standard error; where the report
# can be read, it is exactly these bytes.
source "$(dirname "$0")/hostile_common.bash"

expected="$scratch/expected"
printf '\r\nUnzul\303\244ssiger Funktionsaufruf in graphics_surface.set_screen_mode\r\n' >"$expected"

# No display of any kind, and no choice of driver left to the environment.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)

# Each case: a name, and the shell redirection of standard output. The
# report lands in $scratch/out where it can be read.
cases=(
    "a regular file|>\"\$scratch/out\""
    "/dev/full|>/dev/full"
    "closed|>&-"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    rm -f "$scratch/out" "$scratch/err"
    eval "timeout $run_limit \"\${no_display[@]}\" \"\$program\" </dev/null 2>\"\$scratch/err\" ${entry#*|}"
    status=$?
    check "stdout $name: exit status 1, no crash or hang (got $status)" test "$status" = 1
    check "stdout $name: one line on stderr" one_reason_line "$scratch/err"
    if [ -e "$scratch/out" ]; then
        check "stdout $name: exactly the report" cmp -s "$scratch/out" "$expected"
    fi
done

# Standard error closed as well: the reason has nowhere to go, the report
# still does.
rm -f "$scratch/out"
timeout $run_limit "${no_display[@]}" "$program" </dev/null >"$scratch/out" 2>&-
status=$?
check "stderr closed: exit status 1 (got $status)" test "$status" = 1
check "stderr closed: exactly the report" cmp -s "$scratch/out" "$expected"
timeout $run_limit "${no_display[@]}" "$program" </dev/null >&- 2>&-
status=$?
check "stdout and stderr closed: exit status 1 (got $status)" test "$status" = 1

# A pipe that is read to the end.
rm -f "$scratch/err"
timeout $run_limit "${no_display[@]}" "$program" </dev/null 2>"$scratch/err" | cat >"$scratch/piped"
status=${PIPESTATUS[0]}
check "stdout a pipe: exit status 1 (got $status)" test "$status" = 1
check "stdout a pipe: exactly the report" cmp -s "$scratch/piped" "$expected"
check "stdout a pipe: one line on stderr" one_reason_line "$scratch/err"

# A pipe whose reader has gone: writing fails with EPIPE (and SIGPIPE must
# not kill the program).
rm -f "$scratch/err"
{
    sleep 0.5
    timeout $run_limit "${no_display[@]}" "$program" </dev/null 2>"$scratch/err"
    echo $? >"$scratch/status"
} | true
wait
check "stdout a pipe without reader: exit status 1 (got $(cat "$scratch/status"))" test "$(cat "$scratch/status")" = 1
check "stdout a pipe without reader: one line on stderr" one_reason_line "$scratch/err"

finish
