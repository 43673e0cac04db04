#!/usr/bin/python3
"""--door FILE with the drop files a board writes: a local caller (comm type
0), a caller bridged through a pseudo-terminal (2 with handle -1, and 2 with
a handle that is not open), a caller's socket inherited as a descriptor, a
serial-style line (1), one minute left, an ASCII-only caller (emulation 0),
and malformed files.

    door_modes.py PATH-TO-BBS-INTRO

The program runs as a board starts a door: no controlling terminal, an
environment of the board's own (TERM=xterm and LANG=C.UTF-8, whatever the
caller has; no PATH, no HOME). Bounds on time are generous: they tell an
end that comes from one that never does, never how fast.
"""
import atexit
import fcntl
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from caller_common import CLIENT_ANSWERS, IAC, PROGRAM, WILL, faults_in, naws, rows_addressed  # noqa: E402
from e2e_common import check, finish, read_for, set_size  # noqa: E402

BOARD_ENV = {"TERM": "xterm", "LANG": "C.UTF-8"}
END_WAIT = 20
scratch = tempfile.mkdtemp(prefix="bbs-door-")
atexit.register(shutil.rmtree, scratch, True)


def drop_file(comm, handle, minutes=45, emulation=1, node=1, name="door32.sys", lines=None):
    if lines is None:
        lines = [str(comm), str(handle), "115200", "Test Board 1.0", "1", "Jane Caller", "jane", "20", str(minutes),
                 str(emulation), str(node)]
    path = os.path.join(scratch, name)
    with open(path, "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("cp437"))
    return path


def clean_end(data):
    tail = data[-80:]
    return b"\x1b[0m" in tail and b"\x1b[?25h" in tail and b"\x1b[2J" in tail


class Pty:
    """A pseudo-terminal 80 by `rows`, as a board's bridge gives it."""

    def __init__(self, rows=25):
        self.master, self.follower = os.openpty()
        set_size(self.master, rows, 80)
        self.before = termios.tcgetattr(self.follower)

    def close(self):
        os.close(self.master)
        os.close(self.follower)


def run_on_pty(comm, handle, what, rows=25):
    pty = Pty(rows)
    path = drop_file(comm, handle)
    process = subprocess.Popen([PROGRAM, "--door", path, "--start-at", "4000", "--speed", "0"], stdin=pty.follower,
                               stdout=pty.follower, stderr=subprocess.PIPE, env=BOARD_ENV, start_new_session=True)
    try:
        shown = read_for(pty.master, 10, lambda d: len(rows_addressed(d)) > 20)
        rows = rows_addressed(shown)
        check(f"{what}: the picture on standard output", len(rows) > 20)
        check(f"{what}: the picture fits the 25 rows", rows and max(rows) <= 25, f"rows {sorted(set(rows))}")
        faults = faults_in(shown)
        check(f"{what}: code page 437 in known sequences, whatever TERM and LANG say", not faults,
              "; ".join(faults[:5]))
        os.write(pty.master, b"k")
        status = process.wait(END_WAIT)
        check(f"{what}: a key ends the run with status 0", status == 0, f"status {status}")
        rest = shown + read_for(pty.master, 2)
        check(f"{what}: the caller's screen is left clean", clean_end(rest), repr(rest[-80:]))
        check(f"{what}: the terminal's modes are given back", termios.tcgetattr(pty.follower) == pty.before)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        stderr = process.stderr.read().decode(errors="replace")
        pty.close()
    check(f"{what}: nothing on standard error", stderr == "", stderr)


def local_and_bridged():
    run_on_pty(0, 0, "local caller (0, 0)")
    run_on_pty(2, -1, "bridged caller (2, -1)")
    # A handle number the board left in the file but did not pass on.
    run_on_pty(2, 97, "bridged caller (2, a handle not open)")


def socket_handle():
    board_end, door_end = socket.socketpair()
    flags_before = fcntl.fcntl(door_end.fileno(), fcntl.F_GETFL)
    handle = door_end.fileno()
    path = drop_file(2, handle)
    devnull = os.open(os.devnull, os.O_RDWR)
    process = subprocess.Popen([PROGRAM, "--door", path, "--start-at", "4000", "--speed", "0"], stdin=devnull,
                               stdout=devnull, stderr=subprocess.PIPE, env=BOARD_ENV, pass_fds=[handle])
    os.close(devnull)
    try:
        board_end.settimeout(10)
        opening = board_end.recv(15)
        check("socket handle: telnet on the handle", opening.startswith(bytes([IAC, WILL, 1])), repr(opening))
        board_end.sendall(CLIENT_ANSWERS + naws(80, 25))
        shown = read_for(board_end.fileno(), 10, lambda d: len(rows_addressed(d)) > 20)
        check("socket handle: the picture comes on the socket", len(rows_addressed(shown)) > 20)
        board_end.sendall(b"\r\0")
        status = process.wait(END_WAIT)
        check("socket handle: a key ends the run with status 0", status == 0, f"status {status}")
        rest = shown + read_for(board_end.fileno(), 1)
        check("socket handle: the caller's screen is left clean", clean_end(rest), repr(rest[-80:]))
        check("socket handle: its flags as they were", fcntl.fcntl(door_end.fileno(), fcntl.F_GETFL) == flags_before)
        # The board goes on with the same caller on the same socket.
        door_end.sendall(b"menu")
        board_end.settimeout(5)
        check("socket handle: still open towards the caller", board_end.recv(16) == b"menu")
        board_end.sendall(b"G")
        door_end.settimeout(5)
        check("socket handle: still open from the caller", door_end.recv(16) == b"G")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()
        board_end.close()
        door_end.close()


def serial_line():
    # A line of raw bytes: a pseudo-terminal stands in for the serial port.
    line = Pty(25)
    handle = line.follower
    path = drop_file(1, handle)
    devnull = os.open(os.devnull, os.O_RDWR)
    process = subprocess.Popen([PROGRAM, "--door", path, "--start-at", "4000", "--speed", "0"], stdin=devnull,
                               stdout=devnull, stderr=subprocess.PIPE, env=BOARD_ENV, pass_fds=[handle],
                               start_new_session=True)
    os.close(devnull)
    try:
        shown = read_for(line.master, 10, lambda d: len(rows_addressed(d)) > 20)
        check("serial line: the picture on the line", len(rows_addressed(shown)) > 20)
        check("serial line: raw bytes, no telnet, code page 437", not faults_in(shown), "; ".join(faults_in(shown)[:5]))
        os.write(line.master, b" ")
        status = process.wait(END_WAIT)
        check("serial line: a key ends the run with status 0", status == 0, f"status {status}")
        check("serial line: its modes given back", termios.tcgetattr(line.follower) == line.before)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()
        line.close()


def one_minute_left():
    pty = Pty(25)
    path = drop_file(0, 0, minutes=1)
    env = dict(BOARD_ENV, BBS_INTRO_TEST_MINUTE="1.5")
    start = time.monotonic()
    process = subprocess.Popen([PROGRAM, "--door", path], stdin=pty.follower, stdout=pty.follower,
                               stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        read_for(pty.master, 1)
        status = process.wait(END_WAIT)
        elapsed = time.monotonic() - start
        check("one minute left: the run ends by itself with status 0", status == 0, f"status {status}")
        check("one minute left: not before the minute is over", elapsed >= 1.4, f"{elapsed:.2f} s")
    except subprocess.TimeoutExpired:
        check("one minute left: the run ends by itself", False, "still running")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        pty.close()


def ascii_only():
    for how in ("key", "time"):
        pty = Pty(25)
        path = drop_file(0, 0, emulation=0, minutes=1)
        env = dict(BOARD_ENV, BBS_INTRO_TEST_MINUTE="1")
        process = subprocess.Popen([PROGRAM, "--door", path, "--banner", "ASCII \u2502 CALLERS"], stdin=pty.follower,
                                   stdout=pty.follower, stderr=subprocess.PIPE, env=env, start_new_session=True)
        try:
            shown = read_for(pty.master, 5, lambda d: b"CALLERS" in d)
            check(f"emulation 0 ({how}): the banner as plain text", b"ASCII | CALLERS" in shown, repr(shown[:200]))
            check(f"emulation 0 ({how}): no escape sequence and 7-bit only",
                  b"\x1b" not in shown and all(b < 0x80 for b in shown), repr(shown[:200]))
            if how == "key":
                os.write(pty.master, b"x")
            status = process.wait(END_WAIT)
            check(f"emulation 0 ({how}): the end, status 0", status == 0, f"status {status}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stderr.close()
            pty.close()


def malformed():
    ten = ["0", "0", "1", "B", "1", "N", "H", "1", "45", "1"]
    cases = [
        ("missing lines", dict(lines=ten), 2, ":11: missing line 11"),
        ("a word for the comm type", dict(lines=["telnet"] + ten[1:] + ["1"]), 2, ":1: the comm type 'telnet'"),
        ("a word for the minutes", dict(lines=ten[:8] + ["lots", "1", "1"]), 2, ":9: the caller's minutes left"),
        ("a serial line's handle that is closed", dict(comm=1, handle=95), 1, ":2: the serial line's handle 95"),
        ("a handle open but not a socket", dict(comm=2, handle=-2), 2, ":2: the comm handle '-2'"),
    ]
    for what, fields, want_status, want in cases:
        path = drop_file(fields.get("comm", 0), fields.get("handle", 0), lines=fields.get("lines"), name="bad.sys")
        pty = Pty(25)
        process = subprocess.Popen([PROGRAM, "--door", path], stdin=pty.follower, stdout=pty.follower,
                                   stderr=subprocess.PIPE, env=BOARD_ENV, start_new_session=True)
        try:
            status = process.wait(END_WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
            status = process.wait()
        stderr = process.stderr.read().decode(errors="replace")
        sent = read_for(pty.master, 0.3)
        pty.close()
        check(f"malformed, {what}: status {want_status}", status == want_status, f"status {status}")
        check(f"malformed, {what}: one line FILE:LINE: reason", stderr.count("\n") == 1 and
              stderr.startswith(f"bbs-intro: {path}:") and want in stderr, repr(stderr))
        check(f"malformed, {what}: nothing sent to the caller", sent == b"", repr(sent[:80]))
    missing = os.path.join(scratch, "none.sys")
    process = subprocess.run([PROGRAM, "--door", missing], capture_output=True, env=BOARD_ENV, timeout=END_WAIT)
    check("a drop file that is not there: status 2", process.returncode == 2 and b"none.sys" in process.stderr,
          repr(process.stderr))


local_and_bridged()
socket_handle()
serial_line()
one_minute_left()
ascii_only()
malformed()
finish()
