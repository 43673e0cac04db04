#!/usr/bin/python3
"""The terminal host on a pseudo-terminal the test controls: an emulator
that never reads, reads at a set rate, or whose descriptor the parent left
non-blocking; stop signals; key floods; a pace beyond the machine;
redirected standard input; no controlling terminal; TERM=dumb.

    terminal_hostile.py PATH-TO-BBS-INTRO CASE...

Each CASE (one of CASES below) is its own ctest entry, so they run side by
side.
Each case runs the program as the session leader of a new pseudo-terminal
(its controlling terminal), unless the case says otherwise. Bounds on time
are generous: they tell an end that comes from one that never does. Every
wait has one, so a program that stops reading fails a check instead of
hanging the test.
"""
import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_common import check, finish, session_leader, set_size  # noqa: E402

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else ""
GIVE_BACK = b"\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l"
FRAME_START = b"\x1b[?2026h"


class Terminal:
    """A pseudo-terminal 80x44 in cooked mode, with the program on it."""

    def __init__(self, arguments=(), stdin=None, controlling=True, env_changes=None, non_blocking=False,
                 stderr=None):
        self.master, self.follower = os.openpty()
        set_size(self.master, 44, 80)
        self.settings_before = termios.tcgetattr(self.follower)
        if non_blocking:
            os.set_blocking(self.follower, False)
        self.flags_before = fcntl.fcntl(self.follower, fcntl.F_GETFL)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        for key, value in (env_changes or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        follower = self.follower
        self.process = subprocess.Popen(
            [PROGRAM, "--terminal", *arguments], stdin=follower if stdin is None else stdin, stdout=follower,
            stderr=follower if stderr is None else stderr, env=env, preexec_fn=session_leader(controlling),
            pass_fds=(), close_fds=True)
        self.output = b""
        self.answered = False

    def read(self, limit=1 << 20, timeout=0.0):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(self.master, limit)
        except OSError:
            return b""
        self.output += data
        # Answer the device attributes question as terminals do.
        if not self.answered and b"\x1b[c" in self.output:
            self.answered = True
            os.write(self.master, b"\x1b[?62;22c")
        return data

    def read_for(self, seconds, rate=None):
        """Reads for `seconds`, at most `rate` bytes per second if given."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if rate is None:
                self.read(timeout=0.02)
            else:
                self.read(limit=max(1, rate // 10), timeout=0.0)
                time.sleep(0.1)

    def wait_until_drawn(self, seconds=10):
        end = time.monotonic() + seconds
        while FRAME_START not in self.output and time.monotonic() < end:
            self.read(timeout=0.05)
        return FRAME_START in self.output

    def type(self, data, seconds=30):
        """Types `data`, however long: the emulator keeps reading meanwhile.
        Whether it was all taken within `seconds`."""
        end = time.monotonic() + seconds
        os.set_blocking(self.master, False)
        try:
            while data and time.monotonic() < end:
                try:
                    data = data[os.write(self.master, data):]
                except BlockingIOError:
                    self.read(timeout=0.01)
        finally:
            os.set_blocking(self.master, True)
        return not data

    def exit_within(self, seconds, rate=None):
        """Waits for the end, reading as the emulator would (or not at all
        when rate is 0); the status, or None if it is still running."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.process.poll() is not None:
                return self.process.returncode
            if rate == 0:
                time.sleep(0.02)
            elif rate is None:
                self.read(timeout=0.02)
            else:
                self.read(limit=max(1, rate // 10))
                time.sleep(0.1)
        return self.process.poll()

    def drain(self, seconds=10):
        """Everything still unread, now that the program has ended."""
        end = time.monotonic() + seconds
        while self.read(timeout=0.2) and time.monotonic() < end:
            pass
        return self.output

    def settings_back(self):
        return termios.tcgetattr(self.follower) == self.settings_before

    def typed_ahead(self):
        """What is left in the terminal's input queue for the shell."""
        os.set_blocking(self.follower, False)
        try:
            return os.read(self.follower, 4096)
        except BlockingIOError:
            return b""
        finally:
            os.set_blocking(self.follower, True)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.follower)


def given_back(output):
    """The give-back sequence whole and last, after CAN if a sequence was cut."""
    return output.endswith(GIVE_BACK)


def stop_signals():
    """An emulator that stops reading: a single stop signal ends the run,
    and the terminal is given back, its settings as before."""
    for name in ("TERM", "INT", "HUP"):
        terminal = Terminal()
        check(f"never read, SIG{name}: the picture starts", terminal.wait_until_drawn())
        time.sleep(4)  # the emulator reads nothing more: the terminal's buffer fills
        terminal.process.send_signal(getattr(signal, "SIG" + name))
        status = terminal.exit_within(20, rate=0)
        check(f"never read, SIG{name}: one signal ends the run", status is not None, "still running after 20 s")
        output = terminal.drain()
        check(f"never read, SIG{name}: the terminal given back", given_back(output), repr(output[-60:]))
        check(f"never read, SIG{name}: the settings as before", terminal.settings_back())
        terminal.close()


def slow_emulator():
    """A slow emulator (about 9600 and 960 baud): q ends the run long
    before the picture in flight could have crawled through (some hundred
    kilobytes, minutes at these rates)."""
    for rate in (1000, 100):
        terminal = Terminal()
        check(f"{rate} B/s: the picture starts", terminal.wait_until_drawn())
        terminal.read_for(2, rate=rate)
        check(f"{rate} B/s: q typed", terminal.type(b"q"))
        started = time.monotonic()
        status = terminal.exit_within(20, rate=rate)
        check(f"{rate} B/s: q ends the run within 20 s (status {status})", status == 0,
              f"after {time.monotonic() - started:.1f} s")
        output = terminal.drain()
        check(f"{rate} B/s: the terminal given back", given_back(output), repr(output[-60:]))
        check(f"{rate} B/s: the settings as before", terminal.settings_back())
        terminal.close()


def non_blocking():
    """Standard output left non-blocking by the parent, and a slow emulator."""
    terminal = Terminal(non_blocking=True)
    check("non-blocking: the picture starts", terminal.wait_until_drawn())
    terminal.read_for(3, rate=1000)
    check("non-blocking: q typed", terminal.type(b"q"))
    status = terminal.exit_within(20, rate=1000)
    check(f"non-blocking: status 0 (got {status})", status == 0)
    output = terminal.drain()
    check("non-blocking: the terminal given back, cursor shown", given_back(output), repr(output[-60:]))
    check("non-blocking: the settings as before", terminal.settings_back())
    check("non-blocking: the parent's flags as they were",
          fcntl.fcntl(terminal.follower, fcntl.F_GETFL) == terminal.flags_before)
    terminal.close()


def key_flood():
    """A paste of 20,000 Ctrl+Up: the flood is read and dropped, q after it
    ends the run, and what is typed after q stays for the shell."""
    terminal = Terminal()
    check("key flood: the picture starts", terminal.wait_until_drawn())
    check("key flood: the flood is read", terminal.type(b"\x1b[1;5A" * 20000, seconds=60),
          f"status {terminal.process.poll()} before the flood was read")
    check("key flood: the flood does not end the run", terminal.process.poll() is None,
          f"status {terminal.process.poll()}")
    terminal.read_for(1)
    check("key flood: q typed", terminal.type(b"qxyz\n"))
    status = terminal.exit_within(20)
    check(f"key flood: q ends the run within 20 s (status {status})", status == 0)
    terminal.drain()
    left = terminal.typed_ahead()
    check("key flood: the keys after q stay for the shell", left == b"xyz\n", repr(left))
    terminal.close()


def fast_pace():
    """A pace beyond the machine: the picture still comes, and a key ends
    the run. (How often frames come at any pace is the run loop's, tested on
    its fake clock.)"""
    terminal = Terminal(["--speed", "100000000"])
    check("--speed 100000000: the picture starts", terminal.wait_until_drawn())
    before = terminal.output.count(FRAME_START)
    end = time.monotonic() + 20
    while terminal.output.count(FRAME_START) < before + 4 and time.monotonic() < end:
        terminal.read(timeout=0.05)
    check("--speed 100000000: the picture goes on coming", terminal.output.count(FRAME_START) >= before + 4)
    check("--speed 100000000: q typed", terminal.type(b"q"))
    status = terminal.exit_within(20)
    check(f"--speed 100000000: q ends the run (status {status})", status == 0)
    terminal.close()


def slow_pace():
    """A pace under the frame rate: every iteration moves a star pair, so
    each one is a frame of its own, 20 a second. A host that waits far past
    the loop's deadlines, or a run handed the wrong pace, shows far fewer or
    more. The window is wide enough for a loaded machine: the pace itself is
    the run loop's, tested on its fake clock."""
    terminal = Terminal(["--speed", "20", "--graphics", "cells"])
    check("--speed 20: the picture starts", terminal.wait_until_drawn())
    before = terminal.output.count(FRAME_START)
    terminal.read_for(3)
    frames = terminal.output.count(FRAME_START) - before
    check(f"--speed 20: {frames} frames in 3 s, about 60", 20 <= frames <= 80)
    terminal.close()


def redirected_input():
    """Redirected standard input, with the picture on the terminal: the
    first poll ends the run; an open pipe makes it wait for a byte or the
    end."""
    lines = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"terminal-hostile-{os.getpid()}")
    with open(lines, "wb") as out:
        out.write(b"alpha\nbeta\n")
    with open(lines + "-empty", "wb"):
        pass
    for name, path in (("a regular file", lines), ("an empty file", lines + "-empty")):
        source = open(path, "rb")
        terminal = Terminal(stdin=source)
        status = terminal.exit_within(20)
        check(f"redirected from {name}: the first poll ends the run (status {status})", status == 0)
        check(f"redirected from {name}: the terminal given back", given_back(terminal.drain()))
        if path == lines:
            check("redirected from a regular file: exactly one byte read", source.read() == b"lpha\nbeta\n")
        source.close()
        terminal.close()
    os.unlink(lines)
    os.unlink(lines + "-empty")

    for name in ("a byte arrives", "the writer closes", "a byte arrives, non-blocking"):
        reader, writer = os.pipe()
        if "non-blocking" in name:
            os.set_blocking(reader, False)
        terminal = Terminal(stdin=reader)
        os.close(reader)
        check(f"open pipe, {name}: the picture starts", terminal.wait_until_drawn())
        check(f"open pipe, {name}: the run waits at the first poll", terminal.exit_within(1) is None)
        if name.startswith("a byte"):
            os.write(writer, b"kx")
        os.close(writer)
        status = terminal.exit_within(20)
        check(f"open pipe, {name}: ends (status {status})", status == 0)
        check(f"open pipe, {name}: the terminal given back", given_back(terminal.drain()))
        terminal.close()

    ours, theirs = socket.socketpair()
    terminal = Terminal(stdin=theirs)
    theirs.close()
    ours.close()
    status = terminal.exit_within(20)
    check(f"a socket closed by its peer: ends (status {status})", status == 0)
    terminal.close()


def unusable():
    """Where the terminal host cannot work: one line, a non-zero status,
    and nothing drawn."""
    for name, options in (("no controlling terminal", {"controlling": False}),
                          ("TERM=dumb", {"env_changes": {"TERM": "dumb"}})):
        read_end, write_end = os.pipe()
        terminal = Terminal(stderr=write_end, **options)
        os.close(write_end)
        status = terminal.exit_within(20)
        errors = b""
        if select.select([read_end], [], [], 10)[0]:
            errors = os.read(read_end, 4096)
        os.close(read_end)
        check(f"{name}: a non-zero status (got {status})", status not in (0, None))
        check(f"{name}: one line on stderr", errors.count(b"\n") == 1 and errors.startswith(b"bbs-intro: "),
              repr(errors))
        check(f"{name}: nothing drawn", terminal.drain() == b"")
        terminal.close()


CASES = {case.__name__: case for case in (stop_signals, slow_emulator, non_blocking, key_flood, fast_pace,
                                          slow_pace, redirected_input, unusable)}

if __name__ == "__main__":
    if len(sys.argv) < 3 or any(name not in CASES for name in sys.argv[2:]):
        print(f"usage: {sys.argv[0]} PATH-TO-BBS-INTRO CASE...\ncases: {' '.join(CASES)}", file=sys.stderr)
        sys.exit(2)
    for name in sys.argv[2:]:
        CASES[name]()
    finish()
