#!/usr/bin/python3
"""Runs a program on a pseudo-terminal of its own and shows its output, read
as code page 437, on this terminal in UTF-8: a code page 437 terminal for a
client such as telnet inside a UTF-8 tmux pane (what luit -encoding does
for the encodings it knows; Debian 12's luit 1.1.1 has no code page 437
locale encoding and falls back to ISO 8859-1). Keys go through unchanged;
the size is this terminal's. Every byte the program wrote is kept in LOG.

    cp437_relay.py LOG PROGRAM [ARGUMENT]...
"""
import fcntl
import os
import pty
import select
import sys
import termios
import tty

log_path, command = sys.argv[1], sys.argv[2:]
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execvp(command[0], command)
saved = termios.tcgetattr(0)
tty.setraw(0)
try:
    with open(log_path, "wb") as log:
        while True:
            ready, _, _ = select.select([0, master], [], [])
            if 0 in ready:
                keys = os.read(0, 1024)
                if not keys:
                    break
                os.write(master, keys)
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                log.write(data)
                log.flush()
                os.write(1, data.decode("cp437").encode("utf-8"))
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
