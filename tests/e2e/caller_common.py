"""What the tests of the intro for a board's callers share (imported, not a
test itself; it builds on e2e_common): the picture as ANSI art read
back by pyte, the bytes an ANSI-BBS terminal knows, telnet's commands and
size report, free ports, and a tmux pane with a code page 437 terminal in
it."""
import os
import re
import socket
import struct
import subprocess
import sys
import time

import pyte

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_common import check  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
CREDIT_2 = "tHe FaRoLiX-TeAMZ [WHQ]"
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cp437_relay.py")
HIGH_BYTES = {0xB3, 0xFA, 0xF9, 0xDF, 0xDC, 0xDD, 0xDE, 0xDB}
SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([\x40-\x7e])")
# What the picture's cells may hold: ASCII and the code page 437 bytes the
# letters and the marks for stars and worn letters use.
ALLOWED = set(chr(c) for c in range(0x20, 0x7F)) | set(bytes(sorted(HIGH_BYTES)).decode("cp437"))
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
# What a caller's client answers to the opening: echo and go-ahead taken,
# binary both ways, the size offered.
CLIENT_ANSWERS = bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, NAWS])


def naws(columns, rows):
    """A telnet size report, every 0xFF in it doubled."""
    body = bytearray()
    for value in struct.pack(">HH", columns, rows):
        body.append(value)
        if value == IAC:
            body.append(value)
    return bytes([IAC, SB, NAWS]) + bytes(body) + bytes([IAC, SE])


def rows_addressed(data):
    """The rows the cursor positions in `data` go to."""
    return [int(m.group(1)) for m in re.finditer(rb"\x1b\[(\d+);\d+H", data)]


def faults_in(output, line_ends=True, asked_position=False):
    """What in `output` an ANSI-BBS terminal would not know: bytes outside
    the picture's code page 437 set, control bytes (but CR and LF where
    `line_ends`), and sequences other than cursor position, SGR, erase in
    display and line, cursor hide and show, and the cursor position report
    where `asked_position` (it is asked for only where the size is not
    known)."""
    faults = []
    at = 0
    while at < len(output):
        byte = output[at]
        if byte == 0x1B:
            match = SEQUENCE.match(output, at)
            if not match:
                faults.append(f"ESC at {at} starts no CSI sequence")
                at += 1
                continue
            parameters, final = match.group(1).decode(), match.group(2).decode()
            numbers = [int(n) if n else 0 for n in parameters.split(";")] if "?" not in parameters else []
            known = ((final == "H" and "?" not in parameters)
                     or (final == "m" and "?" not in parameters and all(n in (0, 1, 40) or 30 <= n <= 37
                                                                       for n in numbers))
                     or (final == "J" and parameters in ("", "2"))
                     or (final == "K" and parameters in ("", "0", "1", "2"))
                     or (final in "hl" and parameters == "?25")
                     or (final == "n" and parameters == "6" and asked_position))
            if not known:
                faults.append(f"sequence {match.group(0)!r}")
            at = match.end()
            continue
        if (byte < 0x20 and not (line_ends and byte in (0x0D, 0x0A))) or byte == 0x7F:
            faults.append(f"control byte {byte:#x}")
        elif byte >= 0x80 and byte not in HIGH_BYTES:
            faults.append(f"byte {byte:#x}")
        at += 1
    return faults


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def shown(data, columns, rows):
    """The pyte screen of that size after `data`, read as code page 437."""
    screen = pyte.Screen(columns, rows)
    pyte.Stream(screen).feed(data.decode("cp437"))
    return screen


def ansi_art(iterations, work):
    """The grid's 43 rows of text as the ANSI art of the picture at `iterations`."""
    path = os.path.join(work, f"picture-{iterations}.ans")
    subprocess.run([PROGRAM, "--headless", "--iterations", str(iterations), "--screenshot", path, "--quiet"],
                   check=True, timeout=120)
    with open(path, "rb") as file:
        data = file.read()
    # One line more than the grid: the last row's CR LF scrolls nothing away.
    return shown(data[:data.index(b"\x1a")], 80, 44).display[:43]


class CallerPane:
    """A tmux pane (own server) of 80 by `rows` running `command` through the
    code page 437 relay, which keeps the bytes the command wrote in `log`."""

    def __init__(self, name, rows, log, command):
        self.rows = rows
        self.log = log
        self.tmux = ["tmux", "-L", f"bbs-caller-{os.getpid()}-{name}", "-f", "/dev/null"]
        line = (f"env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 /usr/bin/python3 {RELAY} {log} {command}")
        subprocess.run(self.tmux + ["-u", "new-session", "-d", "-x", "80", "-y", str(rows), "-s", "caller", line],
                       check=True)

    def lines(self):
        done = subprocess.run(self.tmux + ["capture-pane", "-p", "-t", "caller"], capture_output=True)
        lines = done.stdout.decode("utf-8", errors="replace").split("\n")[:self.rows]
        return lines + [""] * (self.rows - len(lines))

    def alive(self):
        return subprocess.run(self.tmux + ["has-session", "-t", "caller"], capture_output=True).returncode == 0

    def press(self, key):
        subprocess.run(self.tmux + ["send-keys", "-t", "caller", key], capture_output=True)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True)


def check_picture(name, pane, picture):
    """Waits for the held picture and checks it cell for cell against the
    grid rows the pane's size shows, and what reached the client."""
    rows = pane.rows
    first = 43 - min(rows, 43)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and CREDIT_2 not in pane.lines()[42 - first]:
        time.sleep(0.1)
    # The picture is held still: a moment more changes nothing.
    time.sleep(0.5)
    lines = pane.lines()
    wrong = [f"row {line + 1}: shown {lines[line].rstrip()!r}, want {picture[first + line].rstrip()!r}"
             for line in range(min(rows, 43))
             if lines[line].rstrip() != (picture[first + line][:79] if line == rows - 1
                                         else picture[first + line]).rstrip()]
    check(f"{name}: grid rows {first + 1}..43 cell for cell", not wrong, "\n  ".join(wrong[:4]))
    odd = sorted(set("".join(lines)) - ALLOWED - {" "})
    check(f"{name}: the pane shows only what the picture uses", not odd, repr(odd[:10]))
    with open(pane.log, "rb") as log:
        data = log.read()
    # After the client's own lines, the picture.
    start = data.find(b"\x1b[")
    faults = faults_in(data[start:]) if start >= 0 else ["no picture"]
    check(f"{name}: nothing but code page 437 in known sequences reached the client", not faults,
          "; ".join(faults[:5]))


def key_ends(name, pane):
    pane.press("q")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and pane.alive():
        time.sleep(0.1)
    check(f"{name}: a key ends the run and the connection closes (the client exits)", not pane.alive())
