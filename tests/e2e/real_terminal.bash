# Shared by the end-to-end tests in real terminal programs (sourced, not a
# test itself): xterm or kitty on a private virtual X display, running the
# intro in the terminal host, screenshots of the terminal and keys typed
# into it with xdotool.
#
# After sourcing: $binary, $work, start_xvfb and the rest of
# window_common.bash, and the functions below.
source "$(dirname "${BASH_SOURCE[0]}")/window_common.bash"

# The terminal's background: the picture is told apart from it.
terminal_background="#203040"

# start_terminal KIND ARGUMENT...: starts xterm (as a VT340, for sixel; with
# the X resource $xterm_resource if set) or kitty running `bbs-intro
# --terminal ARGUMENT...`, and waits for its window; sets `window`. The
# intro's exit status goes to $work/status.
start_terminal() {
    local kind=$1
    shift
    rm -f "$work/status"
    local command
    command="$(printf '%q ' "$binary" --terminal "$@") 2>$work/stderr; echo \$? >$work/status.new; mv $work/status.new $work/status"
    case $kind in
    xterm)
        require_tools xterm
        xterm -ti vt340 ${xterm_resource:+-xrm "$xterm_resource"} -bg "$terminal_background" -fg white \
            -geometry 100x46 -fa 'DejaVu Sans Mono' -fs 12 -e sh -c "$command" >"$work/terminal.log" 2>&1 &
        ;;
    kitty)
        require_tools kitty
        LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" kitty --config NONE \
            -o background="$terminal_background" -o initial_window_width=1000 -o initial_window_height=820 \
            -o remember_window_size=no -o font_size=11 -o confirm_os_window_close=0 \
            sh -c "$command" >"$work/terminal.log" 2>&1 &
        ;;
    esac
    terminal_pid=$!
    local deadline=$(( $(now_ms) + 20000 ))
    window=""
    while [ -z "$window" ]; do
        kill -0 "$terminal_pid" 2>/dev/null || { cat "$work/terminal.log" >&2; fail "$kind ended before its window appeared"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "no $kind window appeared"
        window=$(xdotool search --onlyvisible --pid "$terminal_pid" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] || sleep 0.05
    done
    focus_window
}

# Waits until the terminal shows the intro's picture (the screenshot has a
# black rectangle of the picture's shape, see terminal_pixels.py).
wait_for_picture() {
    local deadline=$(( $(now_ms) + ${1:-30000} ))
    until import -window "$window" "$work/screen.png" 2>/dev/null \
        && /usr/bin/python3 "$tests_dir/e2e/terminal_pixels.py" find "$work/screen.png" "$terminal_background" \
            >"$work/find.log" 2>&1; do
        [ ! -e "$work/status" ] || fail "the intro ended before its picture showed (status $(cat "$work/status"))"
        if [ "$(now_ms)" -ge "$deadline" ]; then
            [ -z "${BBS_KEEP_SCREENSHOT:-}" ] || cp "$work/screen.png" "$BBS_KEEP_SCREENSHOT"
            fail "no picture in the terminal: $(cat "$work/find.log")"
        fi
        sleep 0.2
    done
}

terminal_running() { [ ! -e "$work/status" ]; }

# stop_terminal: ends the terminal program, whatever the intro does.
stop_terminal() {
    if [ -n "${terminal_pid:-}" ]; then
        kill -TERM "$terminal_pid" 2>/dev/null || true
        wait "$terminal_pid" 2>/dev/null || true
        terminal_pid=""
    fi
}
trap 'stop_terminal; cleanup' EXIT

# key_table KIND: the keys that end the intro on a PC and those that do
# not, typed into the terminal with xdotool, each ending key in a run of its
# own.
key_table() {
    local kind=$1 key deadline
    start_terminal "$kind" --speed 0
    wait_for_picture
    for key in Shift_L Shift_R Control_L Alt_L ctrl+Up ctrl+Down alt+Return; do
        xdotool key "$key"
        sleep 0.4
        terminal_running || fail "$kind: $key ended the intro"
        echo "$kind: $key leaves it running"
    done
    stop_terminal
    for key in F1 alt+x ctrl+c Home KP_Enter Escape shift+F5; do
        start_terminal "$kind" --speed 0
        wait_for_picture
        xdotool key "$key"
        deadline=$(( $(now_ms) + 3000 ))
        while terminal_running; do
            [ "$(now_ms)" -lt "$deadline" ] || fail "$kind: $key did not end the intro"
            sleep 0.02
        done
        [ "$(cat "$work/status")" = 0 ] || fail "$kind: $key: exit status $(cat "$work/status")"
        echo "$kind: $key ends it, status 0"
        stop_terminal
    done
}

# picture_matches KIND ITERATIONS SCALING: the terminal's picture, frozen
# after ITERATIONS, scaled back to 640x350, is the headless host's (SCALING:
# nearest or sharp, see terminal_pixels.py).
picture_matches() {
    local kind=$1 iterations=$2
    headless_picture "$iterations" "$work/headless.png"
    start_terminal "$kind" --start-at "$iterations" --speed 0
    wait_for_picture
    sleep 0.5
    import -window "$window" "$work/$kind-$iterations.png"
    /usr/bin/python3 "$tests_dir/e2e/terminal_pixels.py" compare "$work/$kind-$iterations.png" "$terminal_background" \
        "$work/headless.png" "$3" || fail "$kind after $iterations iterations: the picture differs"
    [ -z "${BBS_KEEP_SCREENSHOT:-}" ] || cp "$work/$kind-$iterations.png" "$BBS_KEEP_SCREENSHOT"
    # Unmapped and mapped again, the terminal paints the window from what
    # it keeps of the images: still the whole picture.
    xdotool windowunmap --sync "$window"
    xdotool windowmap --sync "$window"
    focus_window
    sleep 0.5
    import -window "$window" "$work/$kind-$iterations-again.png"
    /usr/bin/python3 "$tests_dir/e2e/terminal_pixels.py" compare "$work/$kind-$iterations-again.png" \
        "$terminal_background" "$work/headless.png" "$3" || fail "$kind: painted again, the picture differs"
    xdotool key q
    local deadline=$(( $(now_ms) + 3000 ))
    while terminal_running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "$kind: q did not end the frozen run"
        sleep 0.02
    done
    stop_terminal
}
