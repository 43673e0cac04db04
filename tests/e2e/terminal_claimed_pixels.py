#!/usr/bin/python3
"""The terminal host and terminals that claim pixel sizes no screen has.

Runs `bbs-intro --terminal --graphics G` on a pseudo-terminal that says its
cells are absurdly large (200x100 pixels over 80x44 cells, a window of 1x2
cells at 65535x65535 pixels, and so on). Such a claim must not drive the
program to a picture of gigabytes: it draws text cells instead, and a key
ends the run with status 0. A large but believable pixel area gets a
picture no larger than 8192 pixels a side. Prints the peak resident memory
of each run (a measure, not a verdict: sanitizer builds take more).

    terminal_claimed_pixels.py BBS-INTRO
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_common import fork_on_pty, read_for, report  # noqa: E402


def run_case(binary, name, graphics, rows, columns, xpixel, ypixel, expect_pixels, size=None):
    pid, fd = fork_on_pty(binary, ["--terminal", "--graphics", graphics], rows, columns, xpixel, ypixel)
    failures = []
    # The host asks, waits 100 ms for answers that never come, then draws.
    shown = read_for(fd, 20, until=b"\x1b[c")
    # A large picture may take a while to scale and pack on a slow machine.
    shown += read_for(fd, 30.0, until=f",s={size[0]},v={size[1]},".encode()) if size else read_for(fd, 2.0)
    images = b"\x1b_Ga=T" in shown or b"\x1bPq" in shown or b"\x1bP0;1;0q" in shown
    if expect_pixels and not images:
        failures.append("no pixel picture")
    if size and f",s={size[0]},v={size[1]},".encode() not in shown:
        failures.append(f"the picture is not {size[0]}x{size[1]}")
    if not expect_pixels:
        if images:
            failures.append("a pixel picture for a size no terminal has")
        # Text cells: the stars as Braille patterns (U+2800..U+28FF), where
        # the terminal is large enough to show some.
        if columns >= 80 and not any(bytes([0xE2, lead]) in shown for lead in range(0xA0, 0xA4)):
            failures.append("no text-cell picture either")
    os.write(fd, b"q")
    deadline = time.monotonic() + 60
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            _, status, usage = os.wait4(pid, 0)
            failures.append("still running 60 s after the key")
            break
        read_for(fd, 0.05)
    os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        failures.append(f"q: status {os.waitstatus_to_exitcode(status)}")
    return report(name, failures, f"peak memory {usage.ru_maxrss / 1024:.0f} MB")


def main():
    binary = sys.argv[1]
    cases = [
        # name, graphics, rows, columns, xpixel, ypixel, pixels expected
        ("cells of 200x100 pixels, kitty", "kitty", 44, 80, 16000, 4400, False),
        ("cells of 200x100 pixels, sixel", "sixel", 44, 80, 16000, 4400, False),
        ("1x2 cells at 65535x65535 pixels", "kitty", 2, 1, 65535, 65535, False),
        ("cells of 16x32, 600x300 of them: 8192x6144", "kitty", 300, 600, 9600, 9600, True, (8192, 6144)),
        ("cells of 10x20, an ordinary terminal", "kitty", 44, 80, 800, 880, True, (800, 600)),
    ]
    failures = []
    for case in cases:
        failures += run_case(binary, *case)
    if not failures:
        print("claimed pixel sizes: PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
