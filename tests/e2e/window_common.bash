# Shared by the window end-to-end scripts (sourced, not run by itself): a
# private virtual X display, the intro in a window on it, and the tools to
# look at the window, type into it and wait for the end.
#
# Each script is run as `bash script <path-to-bbs-intro> <tests-dir>`. A
# missing tool fails the script, unless BBS_ALLOW_SKIP is set: then it is
# skipped (exit 77).
set -euo pipefail

binary=$1
tests_dir=$2
[ -x "$binary" ] || { echo "FAIL: no program at '$binary'" >&2; exit 1; }

# Under AddressSanitizer, the leak check at exit is off for these runs: the
# display libraries (D-Bus, the X extension libraries and Mesa, which SDL
# loads and unloads at run time) leave allocations behind that cannot be
# told apart from the program's own once their libraries are gone; and the
# slow unwinder that would name them deadlocks in Mesa's JIT. The unit tests
# and the headless runs keep the leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d "${TMPDIR:-/tmp}/bbs-window-e2e.XXXXXX")
xvfb_pid=""
wm_pid=""
intro_pid=""
exit_status=""

cleanup() {
    if [ -n "$intro_pid" ] && kill -0 "$intro_pid" 2>/dev/null; then
        kill -KILL "$intro_pid" 2>/dev/null || true
        wait "$intro_pid" 2>/dev/null || true
    fi
    if [ -n "$wm_pid" ]; then
        kill -TERM "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/stderr" ]; then
        sed 's/^/  bbs-intro stderr: /' "$work/stderr" >&2
    fi
    exit 1
}

skip_or_fail() {
    if [ -n "${BBS_ALLOW_SKIP:-}" ]; then
        echo "SKIP: $*"
        exit 77
    fi
    fail "$*"
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip_or_fail "$tool is not installed (bash scripts/install-deps)"
    done
}

now_ms() {
    date +%s%3N
}

# start_xvfb [WIDTHxHEIGHT]: starts Xvfb (1600x1200 unless given) on a free
# display (it picks the number itself and tells it on a file descriptor, so
# parallel scripts never collide) and points DISPLAY at it.
start_xvfb() {
    require_tools Xvfb xdotool timeout
    Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local deadline=$(( $(now_ms) + 15000 ))
    until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb did not report its display"
        sleep 0.02
    done
    export DISPLAY=":$(head -n1 "$work/display")"
    # The window goes to this display and nowhere else.
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    local tries=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 500 ] || fail "Xvfb on $DISPLAY does not answer"
        sleep 0.02
    done
}

# Starts a window manager (openbox, with no key bindings of its own) on the
# virtual display, for what only a window manager does: frames, full
# screen, minimising, closing a window politely.
start_window_manager() {
    require_tools openbox wmctrl
    cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML
    openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    local tries=0
    until wmctrl -m >/dev/null 2>&1; do
        kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; fail "openbox did not start"; }
        tries=$((tries + 1))
        [ "$tries" -lt 500 ] || fail "openbox did not take the display"
        sleep 0.02
    done
}

# start_intro STDIN ARGUMENT...: starts the intro in the background with
# standard input from STDIN (/dev/null: the console, no redirected input).
# A background job of this shell would inherit SIGINT and SIGQUIT ignored,
# and the program keeps an inherited ignore: start it with the defaults.
start_intro() {
    local input=$1
    shift
    env --default-signal=INT,QUIT "$binary" "$@" <"$input" >"$work/stdout" 2>"$work/stderr" &
    intro_pid=$!
    start_ms=$(now_ms)
}

# Waits for the intro's window to be mapped; sets `window` to its id.
wait_for_window() {
    local deadline=$(( $(now_ms) + ${1:-30000} ))
    window=""
    while [ -z "$window" ]; do
        kill -0 "$intro_pid" 2>/dev/null || fail "bbs-intro ended before its window appeared"
        [ "$(now_ms)" -lt "$deadline" ] || fail "no window appeared"
        window=$(xdotool search --onlyvisible --name '^bbs-intro$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] || sleep 0.02
    done
}

# Whether the intro is still running.
intro_running() {
    kill -0 "$intro_pid" 2>/dev/null
}

# wait_for_exit MILLISECONDS: waits for the intro to end; sets exit_status
# and exit_ms (when it was seen to end). Fails when it does not end in time.
wait_for_exit() {
    # The end comes; how soon is no verdict here: at least 30 s, for a
    # loaded machine.
    local limit=$(( $1 > 30000 ? $1 : 30000 ))
    local deadline=$(( $(now_ms) + limit ))
    while intro_running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "bbs-intro still running after $limit ms"
        sleep 0.01
    done
    exit_ms=$(now_ms)
    exit_status=0
    wait "$intro_pid" || exit_status=$?
    intro_pid=""
}

# expect_running MILLISECONDS WHAT: the intro must still be running after
# that long.
expect_running() {
    local deadline=$(( $(now_ms) + $1 ))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        intro_running || { wait_for_exit 1000; fail "$2 ended the intro (status $exit_status)"; }
        sleep 0.02
    done
}

# expect_clean_end WHAT [STATUS]: the intro ended with STATUS (default 0)
# and wrote nothing to standard output.
expect_clean_end() {
    local expected=${2:-0}
    [ "$exit_status" -eq "$expected" ] || fail "$1: exit status $exit_status, not $expected"
    if [ -s "$work/stdout" ]; then
        sed 's/^/  bbs-intro stdout: /' "$work/stdout" >&2
        fail "$1: the intro wrote to standard output"
    fi
}

# Gives the window the keyboard focus (there is no window manager on the
# virtual display) so that typed keys reach it.
focus_window() {
    timeout 5 xdotool windowfocus --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
}

# screenshot FILE: the whole virtual screen as a PNG.
screenshot() {
    import -window root "$1"
}

# cpu_ticks: the processor time the intro has used so far, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$intro_pid/stat"
}

# Sets win_x, win_y, win_width and win_height to the window's place on the screen.
window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X
    win_y=$Y
    win_width=$WIDTH
    win_height=$HEIGHT
}

# headless_picture ITERATIONS FILE: the raster after ITERATIONS main-loop
# iterations, from the headless host.
headless_picture() {
    "$binary" --headless --iterations "$1" --screenshot "$2" </dev/null >/dev/null 2>&1 \
        || fail "the headless host could not write its screenshot"
}

# differing_pixels A B [FUZZ]: how many pixels differ between two pictures
# of one size (by more than FUZZ, a share of the colour range).
differing_pixels() {
    local count
    count=$(compare -metric AE -fuzz "${3:-0}" "$1" "$2" null: 2>&1 >/dev/null || true)
    awk -v n="$count" 'BEGIN { if (n ~ /^[0-9.e+]+$/) printf "%d\n", n; else print "error: " n }'
}
