# Shared by the terminal_*.sh end-to-end tests (sourced, not a test itself):
# a private tmux server with one pane running a clean shell, and waits on
# what the pane shows.
#
# After sourcing: $program is the binary under test, $work a scratch
# directory, and the functions below. The server and $work go at exit.

program=$1

if ! command -v tmux >/dev/null 2>&1; then
    if [ -n "${BBS_ALLOW_SKIP:-}" ]; then
        echo "tmux is missing: skipped"
        exit 77
    fi
    echo "tmux is missing (scripts/install-deps installs it)" >&2
    exit 1
fi

work=$(mktemp -d)
socket="bbs-e2e-$$-$RANDOM"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tmux_ kill-server 2>/dev/null || true
    # The pane's shell may still be going away.
    rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- pane:" >&2
    tmux_ capture-pane -p -t e2e >&2 || true
    exit 1
}

# Starts the pane, `columns` by `rows`, with a shell in a clean environment:
# no display (so no window opens), TERM=screen (16 colours), a UTF-8 locale,
# no history file.
start_pane() {
    tmux_ -u new-session -d -x "$1" -y "$2" -s e2e \
        "env -i PATH=/usr/bin:/bin HOME=$work TERM=screen LANG=C.UTF-8 PS1='$ ' HISTFILE= bash --norc --noprofile"
}

# Types a command line into the pane.
type_line() {
    tmux_ send-keys -t e2e -l "$1"
    tmux_ send-keys -t e2e Enter
}

capture() { tmux_ capture-pane -p -t e2e; }

# Whether the pane shows `text` on one line. Stars cut into the intro's text
# (that is part of the picture), so a cell may also be a Braille pattern, as
# long as at least three quarters of the text is there as it is.
pane_shows() {
    capture | LC_ALL=C sed 's/\xe2[\xa0-\xa3][\x80-\xbf]/?/g' | LC_ALL=C awk -v want="$1" '
        { n = length(want)
          for (s = 1; s + n - 1 <= length($0); ++s) {
              literal = 0
              for (i = 1; i <= n; ++i) {
                  c = substr($0, s + i - 1, 1)
                  if (c == substr(want, i, 1)) literal++
                  else if (c != "?") break
              }
              if (i > n && literal * 4 >= n * 3) found = 1
          } }
        END { exit !found }'
}

# Waits up to `seconds` for a condition (a command and its arguments).
wait_until() {
    local seconds=$1
    shift
    # What is waited for comes; how soon is no verdict here: at least 30 s,
    # for a loaded machine.
    ((seconds >= 30)) || seconds=30
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
pane_has() { capture | grep -qF -- "$1"; }
pane_lacks() { ! pane_has "$1"; }
file_written() { [ -s "$1" ]; }
