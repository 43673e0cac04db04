"""What the end-to-end scripts share (imported, not a test itself; the
standard library only): checks counted as they go, the programs a script
needs, and the program on a pseudo-terminal of a given size, read with a
deadline.

A script imports it from its own folder, wherever it is started from:

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from e2e_common import check, finish  # noqa: E402
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import termios
import time

_failures = 0


def check(name, condition, detail=""):
    """Prints `ok: name`, or counts a failure and prints `FAIL: name: detail`
    on standard error."""
    global _failures
    if condition:
        print(f"ok: {name}")
    else:
        _failures += 1
        print(f"FAIL: {name}{': ' + detail if detail else ''}", file=sys.stderr)


def failed():
    """Whether a check has failed so far."""
    return _failures > 0


def finish():
    """Ends the script: status 1 if a check failed, else 0."""
    sys.exit(1 if _failures else 0)


def need(*programs):
    """Ends the script where one of `programs` (a name on PATH or a path) is
    missing: status 77 (skipped) under BBS_ALLOW_SKIP, else 1."""
    missing = [p for p in programs if not shutil.which(p) and not os.path.exists(p)]
    if missing:
        message = f"missing {' '.join(missing)} (scripts/install-deps installs them)"
        if os.environ.get("BBS_ALLOW_SKIP"):
            print(message + ": skipped")
            sys.exit(77)
        print(message, file=sys.stderr)
        sys.exit(1)


def set_size(fd, rows, columns, xpixel=0, ypixel=0):
    """Gives the pseudo-terminal of `fd` its size in cells and pixels."""
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, xpixel, ypixel))


def session_leader(controlling=True):
    """A preexec_fn: the child leads a session of its own, with its standard
    output's terminal as its controlling terminal if `controlling`."""
    def become_session_leader():
        os.setsid()
        if controlling:
            fcntl.ioctl(1, termios.TIOCSCTTY, 0)
    return become_session_leader


def fork_on_pty(binary, arguments, rows, columns, xpixel=0, ypixel=0):
    """Runs `binary arguments...` on a new pseudo-terminal of that size, as
    its controlling terminal, with TERM=xterm-256color and outside tmux; the
    child's pid and the terminal's master end."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ.pop("TMUX", None)
        os.execv(binary, [binary, *arguments])
    set_size(fd, rows, columns, xpixel, ypixel)
    return pid, fd


def read_for(fd, seconds, until=None):
    """What `fd` gives within `seconds`, or up to the end of input, or until
    `until` holds: bytes that have come, or a test on all read so far."""
    data = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.02)
        if ready:
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
            if until and (until(data) if callable(until) else until in data):
                break
    return data


def report(name, failures, passed):
    """Prints each of a case's `failures`, or `ok: name: passed`; the
    failures."""
    for failure in failures:
        print(f"FAIL: {name}: {failure}")
    if not failures:
        print(f"ok: {name}: {passed}")
    return failures
