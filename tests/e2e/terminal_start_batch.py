#!/usr/bin/python3
"""The terminal host in a start batch of a thousand million iterations (most
of a minute of work): a typed key, Ctrl+C (a key in raw mode) and SIGINT
and SIGTERM from outside each end the run long before the batch could be
done, with status 0 for the keys and 128 + N for the signals. Prints the
time from each to the end (not a verdict: the deadline is generous).

    terminal_start_batch.py BBS-INTRO
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_common import fork_on_pty, read_for  # noqa: E402

DEADLINE = 20.0


def wait_for_end(pid, fd, deadline):
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        read_for(fd, 0.01)
    return None


def run_case(binary, name, act, expected):
    pid, fd = fork_on_pty(binary, ["--terminal", "--graphics", "cells", "--start-at", "1000000000"], 44, 80)
    # The questions, the wait for their answers, and well into the batch.
    read_for(fd, 1.0)
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        os.close(fd)
        return [f"{name}: the run ended before the key or signal (status {status})"]
    sent = time.monotonic()
    act(pid, fd)
    status = wait_for_end(pid, fd, sent + DEADLINE)
    took = time.monotonic() - sent
    failures = []
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        failures.append(f"{name}: still running {DEADLINE:.0f} s later")
    elif os.waitstatus_to_exitcode(status) != expected:
        failures.append(f"{name}: status {os.waitstatus_to_exitcode(status)}, not {expected}")
    else:
        print(f"ok: {name}: ended after {took * 1000:.0f} ms with status {expected}")
    os.close(fd)
    return failures


def main():
    binary = sys.argv[1]
    cases = [
        ("the key q", lambda pid, fd: os.write(fd, b"q"), 0),
        ("Ctrl+C typed", lambda pid, fd: os.write(fd, b"\x03"), 0),
        ("SIGINT", lambda pid, fd: os.kill(pid, signal.SIGINT), 128 + signal.SIGINT),
        ("SIGTERM", lambda pid, fd: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM),
    ]
    failures = []
    for name, act, expected in cases:
        failures += run_case(binary, name, act, expected)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("start batch in the terminal: PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
