# Shared by the hostile-environment tests (tests/e2e/hostile_*.sh): sourced,
# not run. Sets `program`, `tests_dir` and a scratch directory `scratch`
# that is removed at exit, and gives small helpers.
set -uo pipefail

program=$(realpath "${1:?usage: $0 PATH-TO-BBS-INTRO TESTS-DIR}")
tests_dir=$(realpath "${2:?usage: $0 PATH-TO-BBS-INTRO TESTS-DIR}")
png_check=(python3 "$tests_dir/e2e/hostile_png.py")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs-hostile.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# Sanitizer builds make the run slower; these bounds hold for them too.
run_limit=60

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

pass() {
    echo "ok: $*"
}

# `check NAME COMMAND...`: passes when COMMAND succeeds.
check() {
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

# The number of lines of a file, and whether it is exactly one line of the
# program's own "bbs-intro: reason" form.
one_reason_line() {
    [ "$(wc -l <"$1")" -eq 1 ] && [ "$(wc -c <"$1")" -gt 12 ] && grep -q '^bbs-intro: ' "$1"
}

source "$(dirname "${BASH_SOURCE[0]}")/signal_handlers.bash"

# Waits at most $2 seconds for process $1 (a child of this shell) to end and
# sets `status`; `status` is "hung" if it had not ended (it is then killed).
wait_at_most() {
    local pid=$1 limit=$2
    local state
    for _ in $(seq $((limit * 20))); do
        # An ended child stays a zombie until waited for.
        state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
        if [ -z "$state" ] || [ "$state" = Z ]; then
            wait "$pid"
            status=$?
            return 0
        fi
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=hung
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    exit 0
}
