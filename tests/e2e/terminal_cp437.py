#!/usr/bin/python3
"""The terminal host in code page 437 on a pseudo-terminal of 80x25, 80x24
and 80x43, read back by pyte as a BBS caller's terminal would show it.

    terminal_cp437.py PATH-TO-BBS-INTRO

Held still at a few iteration counts (--start-at N --speed 0), the screen
shows the rows of the grid its size calls for, cell for cell as the ANSI
art of the same picture (--headless --screenshot FILE.ans), with the banner
and both credit lines where they belong; every byte sent is code page 437
in the sequences every ANSI-BBS terminal knows; a resize lays the picture
out again; a screen too small shows one line asking for more; a key ends
the run and leaves the screen cleared. Deadlines are generous: they tell an
end that comes from one that never does.
"""
import os
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from caller_common import CREDIT_2, PROGRAM, ansi_art, faults_in, shown  # noqa: E402
from e2e_common import check, failed, session_leader, set_size  # noqa: E402

BANNER = "--==>>\xb3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xb3<<==--".encode("latin-1").decode("cp437")
CREDIT_1 = "AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo"
GIVE_BACK = b"\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25h"


def window_of(rows):
    """The grid rows (0-based, from, count) a screen of 80 columns shows."""
    shown_rows = min(rows, 43)
    return 43 - shown_rows, shown_rows


class Terminal:
    """A pseudo-terminal of the given size with the program on it as a
    board's would have it (TERM=xterm), its controlling terminal."""

    def __init__(self, columns, rows, arguments, lang):
        self.master, follower = os.openpty()
        self.resize(columns, rows)
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LANG": lang}
        self.process = subprocess.Popen([PROGRAM, "--terminal", *arguments], stdin=follower, stdout=follower,
                                        stderr=follower, env=env, preexec_fn=session_leader(), close_fds=True)
        os.close(follower)
        self.output = b""

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        set_size(self.master, rows, columns)

    def read_until(self, condition, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return True
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 1 << 16)
                except OSError:
                    break
        return condition()

    def screen(self, since=0):
        return shown(self.output[since:], self.columns, self.rows).display

    def end_with_key(self):
        os.write(self.master, b"q")
        self.read_until(lambda: self.process.poll() is not None, 20)
        if self.process.poll() is None:
            self.process.kill()
        status = self.process.wait()
        # What is still in the pseudo-terminal.
        while select.select([self.master], [], [], 0.05)[0]:
            try:
                data = os.read(self.master, 1 << 16)
            except OSError:
                break
            if not data:
                break
            self.output += data
        os.close(self.master)
        return status


def wanted_window(picture, rows, ends_the_row=True):
    """The screen's rows as the picture's grid rows make them."""
    first, count = window_of(rows)
    wanted = []
    for line in range(count):
        want = picture[first + line]
        if line == rows - 1 and ends_the_row:
            # The last cell of the last row is never written.
            want = want[:79] + " "
        wanted.append(want)
    return wanted


def expect_window(name, screen, picture, rows, ends_the_row=True):
    first, count = window_of(rows)
    for line, want in enumerate(wanted_window(picture, rows, ends_the_row)):
        if screen[line] != want:
            check(f"{name}: screen row {line + 1} is grid row {first + line + 1}", False,
                  f"\n  shown {screen[line]!r}\n  want  {want!r}")
            return
    check(f"{name}: rows {first + 1}..43 of the grid, cell for cell", True)
    check(f"{name}: the banner on row {22 - first}", screen[21 - first][14:14 + len(BANNER)] == BANNER)
    check(f"{name}: the second credit line on row {43 - first}", screen[42 - first][27:27 + len(CREDIT_2)] == CREDIT_2)
    # The first credit line as the raster shows it (stars wear it): every
    # letter still shown is in its cell.
    credit = screen[39 - first][14:14 + len(CREDIT_1)]
    kept = sum(1 for got, letter in zip(credit, CREDIT_1) if got == letter)
    misplaced = [i for i, (got, letter) in enumerate(zip(credit, CREDIT_1)) if got.isalpha() and got != letter]
    check(f"{name}: the first credit line on row {40 - first} ({kept} of {len(CREDIT_1)} cells as they were)",
          kept * 4 >= len(CREDIT_1) * 3 and not misplaced, repr(credit))


def main(work):
    for iterations in (5000, 15000):
        picture = ansi_art(iterations, work)
        check(f"{iterations}: the ANSI art holds the banner", picture[21][14:14 + len(BANNER)] == BANNER)
        for columns, rows, arguments, lang in ((80, 25, ["--charset", "cp437"], "C.UTF-8"),
                                               (80, 24, [], "C"),
                                               (80, 43, ["--charset", "cp437"], "C.UTF-8")):
            name = f"{iterations} in {columns}x{rows}" + (" (LANG=C)" if lang == "C" else "")
            terminal = Terminal(columns, rows, ["--start-at", str(iterations), "--speed", "0", *arguments], lang)
            # Read until the picture is there (a deadline, not a verdict).
            wanted = wanted_window(picture, rows)
            terminal.read_until(lambda: terminal.screen()[:len(wanted)] == wanted)
            expect_window(name, terminal.screen(), picture, rows)
            if rows == 25 and iterations == 5000:
                # Resized to 80x43 and to too small, while it runs.
                before = len(terminal.output)
                terminal.resize(80, 43)
                terminal.process.send_signal(28)  # SIGWINCH, as the kernel sends it to the foreground
                wanted = wanted_window(picture, 43)
                terminal.read_until(lambda: terminal.screen(before) == wanted)
                expect_window(f"{name} resized to 80x43", terminal.screen(before), picture, 43)
                before = len(terminal.output)
                terminal.resize(60, 20)
                terminal.process.send_signal(28)
                terminal.read_until(lambda: "(it is 60x20)" in terminal.screen(before)[0])
                small = terminal.screen(before)
                check(f"{name} resized to 60x20: one line asking for more",
                      small[0].startswith("Please make the screen at least 80x24")
                      and all(line.strip() == "" for line in small[1:]), repr(small[:2]))
            status = terminal.end_with_key()
            check(f"{name}: q ends the run with status 0", status == 0, str(status))
            faults = faults_in(terminal.output, line_ends=False)
            check(f"{name}: only code page 437 in known sequences", not faults, "; ".join(faults[:5]))
            check(f"{name}: no questions asked", b"\x1b[c" not in terminal.output and b"\x1b_" not in terminal.output)
            check(f"{name}: the screen left cleared", terminal.output.endswith(GIVE_BACK),
                  repr(terminal.output[-40:]))
    # A pseudo-terminal that does not tell its size: the size is where the
    # cursor stops at 999;999; without an answer, 80x25.
    picture = ansi_art(15000, work)
    for answer, columns, rows in ((b"\x1b[30;100R", 100, 30), (None, 80, 25)):
        name = f"untold size, {'answered ' + answer[1:].decode() if answer else 'no answer'}"
        terminal = Terminal(0, 0, ["--charset", "cp437", "--start-at", "15000", "--speed", "0"], "C.UTF-8")
        terminal.columns, terminal.rows = columns, rows
        asked = terminal.read_until(lambda: b"\x1b[999;999H\x1b[6n" in terminal.output, 20)
        check(f"{name}: the cursor is sent to 999;999 and its position asked", asked)
        if answer:
            os.write(terminal.master, answer)
        left = (columns - 80) // 2
        wanted = wanted_window(picture, rows, columns == 80)
        terminal.read_until(lambda: [line[left:left + 80] for line in terminal.screen()] == wanted)
        screen = terminal.screen()
        expect_window(name, [line[left:left + 80] for line in screen], picture, rows, columns == 80)
        status = terminal.end_with_key()
        check(f"{name}: q ends the run with status 0", status == 0, str(status))
        faults = faults_in(terminal.output, line_ends=False, asked_position=True)
        check(f"{name}: only code page 437 in known sequences", not faults, "; ".join(faults[:5]))
    if failed():
        sys.exit(1)
    print("PASS")


with tempfile.TemporaryDirectory() as scratch:
    main(scratch)
