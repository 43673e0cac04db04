#!/usr/bin/env bash
# ctest label: slow
# A window that cannot open says why, in one line, with standard output not
# a terminal (so no terminal takes over): no display at all, a DISPLAY that
# is no display name, no X server at DISPLAY, an X server that refuses the
# cookie (its own words), an X server that takes the connection and never
# answers (the wait is bounded), too few file descriptors. Exit status 1
# each.
source "$(dirname "$0")/window_common.bash"
require_tools Xvfb timeout
no_wayland=(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)

# An authority file with one cookie for any display number, for this host.
write_cookie() {
    /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import socket, struct, sys
path, cookie = sys.argv[1], bytes.fromhex(sys.argv[2])
entry = struct.pack(">H", 256)
for part in (socket.gethostname().encode(), b"", b"MIT-MAGIC-COOKIE-1", cookie):
    entry += struct.pack(">H", len(part)) + part
open(path, "wb").write(entry)
PYTHON
}
write_cookie "$work/server.auth" 00112233445566778899aabbccddeeff
write_cookie "$work/wrong.auth" ffeeddccbbaa99887766554433221100
Xvfb -displayfd 3 -auth "$work/server.auth" -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
/usr/bin/python3 "$tests_dir/e2e/silent_listener.py" >"$work/silent-port" &
silent_pid=$!
trap 'kill "$xvfb_pid" "$silent_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 300); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done
served=":$(head -n1 "$work/display")"
for _ in $(seq 300); do grep -q '^[0-9][0-9]*$' "$work/silent-port" 2>/dev/null && break; sleep 0.05; done
silent="127.0.0.1:$(( $(head -n1 "$work/silent-port") - 6000 ))"
# A display number nobody serves.
free=$((500 + $$ % 400))
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

# name | environment changes | file descriptor limit | what the line must say
cases=(
    "no display|-u DISPLAY||DISPLAY and WAYLAND_DISPLAY are not set"
    "no display name|DISPLAY=garbage||DISPLAY 'garbage' is not a display name"
    "no X server|DISPLAY=:$free||no X server at DISPLAY ':$free'"
    "a refused cookie|DISPLAY=$served XAUTHORITY=$work/wrong.auth||refused the connection: 'Invalid MIT-MAGIC-COOKIE-1 key'"
    "no cookie|DISPLAY=$served XAUTHORITY=/dev/null||refused the connection: 'Authorization required"
    "an X server that never answers|DISPLAY=$silent||the X server at DISPLAY '$silent' did not answer in"
    "a driver name a terminal would act on|SDL_VIDEODRIVER=bad$(printf '\033')[2J||'bad\\x1b[2J not available'"
)
# The sanitizers' own checks need descriptors (a pipe to probe memory), so
# this one is left to the plain build.
if ! grep -q __asan_init "$binary"; then
    cases+=("too few file descriptors|DISPLAY=$served XAUTHORITY=$work/server.auth|4|too few file descriptors")
fi
for entry in "${cases[@]}"; do
    IFS='|' read -r name changes limit expected <<<"$entry"
    status=0
    # shellcheck disable=SC2086
    (
        exec </dev/null >"$work/stdout" 2>"$work/stderr"
        if [ -n "$limit" ]; then
            # Only 0, 1 and 2 are left open (a test runner may hand down
            # more), so the limit leaves the same few free everywhere.
            for open_fd in /proc/$BASHPID/fd/*; do
                number=${open_fd##*/}
                if [ "$number" -gt 2 ] && [ "$number" != 255 ]; then eval "exec $number>&-"; fi
            done
            ulimit -n "$limit"
        fi
        # Bounded, so that a run that waits for ever fails here.
        exec "${no_wayland[@]}" $changes timeout 60 "$binary"
    ) || status=$?
    [ "$status" = 1 ] || fail "$name: exit status $status, not 1 ($(cat "$work/stderr"))"
    [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$name: standard error is not one line: $(cat "$work/stderr")"
    grep -qF -- "bbs-intro: cannot open a window: " "$work/stderr" || fail "$name: $(cat "$work/stderr")"
    grep -qF -- "$expected" "$work/stderr" || fail "$name: the line does not say '$expected': $(cat "$work/stderr")"
    echo "$name: $(cat "$work/stderr")"
done
# The right cookie opens the window (the run is ended by its time limit).
status=0
"${no_wayland[@]}" DISPLAY="$served" XAUTHORITY="$work/server.auth" timeout 3 "$binary" </dev/null >/dev/null \
    2>"$work/stderr" || status=$?
[ "$status" = 124 ] || fail "the right cookie: the intro did not run (status $status: $(cat "$work/stderr"))"
echo "PASS"
