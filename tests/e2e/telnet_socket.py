#!/usr/bin/python3
"""--telnet at the socket level: the program on one end of a TCP connection
on 127.0.0.1, as inetd hands it over, and this script as the caller's
client on the other: the opening, the size report before and after the
start, commands taken out of the input, CR NUL, every 0xFF doubled, a
caller who never reads, a hang-up in the middle of a frame, and a flood of
negotiation from a caller who reads nothing.

    telnet_socket.py PATH-TO-BBS-INTRO

The program runs with an empty environment (no PATH, no HOME, no TERM).
Bounds on time are generous: they tell an end that comes from one that
never does, never how fast.
"""
import os
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from caller_common import (BINARY, CLIENT_ANSWERS, DO, DONT, ECHO, IAC, NAWS, PROGRAM, SB, SE, SGA, TTYPE,  # noqa: E402
                           WILL, WONT, naws, rows_addressed)
from e2e_common import check, finish  # noqa: E402

OPENING = bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, NAWS])
# A banner with code page 437's byte 0xFF (the no-break space) in it.
BANNER = "BBS\u00a0DOOR\u00a0TEST"
END_WAIT = 20


def telnet_parse(stream):
    """The picture bytes and the commands in what the program sent; a lone
    0xFF (one not doubled and no command) is a fault."""
    data = bytearray()
    commands = []
    faults = []
    i = 0
    while i < len(stream):
        byte = stream[i]
        if byte != IAC:
            data.append(byte)
            i += 1
            continue
        if i + 1 >= len(stream):
            faults.append(f"IAC at the very end ({i})")
            break
        verb = stream[i + 1]
        if verb == IAC:
            data.append(IAC)
            i += 2
        elif WILL <= verb <= DONT and i + 2 < len(stream):
            commands.append(bytes(stream[i:i + 3]))
            i += 3
        else:
            faults.append(f"IAC {verb} at {i}")
            i += 2
    return bytes(data), commands, faults


class Caller:
    """The program started on the accepted end of a fresh connection."""

    def __init__(self, arguments, receive_buffer=None, send_first=b""):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.client.connect(listener.getsockname())
        connection, _ = listener.accept()
        listener.close()
        if send_first:
            self.client.sendall(send_first)
        self.process = subprocess.Popen([PROGRAM, "--telnet", *arguments], stdin=connection, stdout=connection,
                                        stderr=subprocess.PIPE, env={}, close_fds=True)
        connection.close()
        self.received = bytearray()
        self.closed = False

    def read_for(self, seconds, until=None):
        """Reads for up to `seconds`, or until `until(received)` holds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not self.closed:
            if until and until(bytes(self.received)):
                return True
            self.client.settimeout(max(0.01, min(0.2, deadline - time.monotonic())))
            try:
                chunk = self.client.recv(65536)
            except socket.timeout:
                continue
            except ConnectionResetError:
                self.closed = True
                break
            if not chunk:
                self.closed = True
                break
            self.received += chunk
        return bool(until and until(bytes(self.received)))

    def send(self, data):
        self.client.sendall(data)

    def wait(self, seconds=END_WAIT):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def finish(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.client.close()
        return self.process.stderr.read().decode(errors="replace")


def opening_and_sizes():
    caller = Caller(["--start-at", "4000", "--banner", BANNER])
    try:
        got = caller.read_for(10, lambda r: len(r) >= len(OPENING))
        check("the opening arrives", got)
        check("the opening offers echo and go-ahead, asks binary and the size",
              bytes(caller.received[:len(OPENING)]) == OPENING, repr(bytes(caller.received[:32])))
        caller.send(CLIENT_ANSWERS + naws(80, 25))
        caller.read_for(10, lambda r: len(rows_addressed(telnet_parse(r[len(OPENING):])[0])) > 20)
        data, commands, faults = telnet_parse(bytes(caller.received[len(OPENING):]))
        check("answers to the opening get no answer back", commands == [], repr(commands[:5]))
        check("every 0xFF is doubled", faults == [], "; ".join(faults[:5]))
        rows = rows_addressed(data)
        check("the picture comes in the reported 80x25", rows and max(rows) <= 25, f"rows {sorted(set(rows))}")
        # A later report: the picture is laid out again for the new size.
        before = len(caller.received)
        caller.send(naws(80, 43))
        caller.read_for(10, lambda r: any(row > 25 for row in rows_addressed(telnet_parse(r[before:])[0])))
        later = rows_addressed(telnet_parse(bytes(caller.received[before:]))[0])
        check("a later size report takes effect", any(25 < row <= 43 for row in later), f"rows {sorted(set(later))}")
        # CR NUL is Enter, a key.
        caller.send(b"\r\0")
        status = caller.wait()
        check("CR NUL ends the run with status 0", status == 0, f"status {status}")
        caller.read_for(10)
        check("the connection closes at the end", caller.closed)
        data = telnet_parse(bytes(caller.received[len(OPENING):]))[0]
        check("the end resets the colours and shows the cursor", b"\x1b[0m" in data[-64:] and b"\x1b[?25h" in data[-64:],
              repr(data[-64:]))
    finally:
        stderr = caller.finish()
    check("nothing on standard error", stderr == "", stderr)


def size_before_the_opening():
    # A client that offers its size at once, before it has read anything.
    caller = Caller(["--start-at", "4000", "--speed", "0"], send_first=bytes([IAC, WILL, NAWS]) + naws(80, 24))
    try:
        caller.read_for(10, lambda r: len(rows_addressed(telnet_parse(r[len(OPENING):])[0])) > 20)
        check("the opening comes all the same", bytes(caller.received[:len(OPENING)]) == OPENING)
        data, commands, faults = telnet_parse(bytes(caller.received[len(OPENING):]))
        rows = rows_addressed(data)
        check("a size sent before the opening is taken", rows and max(rows) <= 24, f"rows {sorted(set(rows))}")
        check("no answer to an offer the opening asked for", commands == [], repr(commands))
        caller.send(b"q")
        check("a key ends that run with status 0", caller.wait() == 0)
    finally:
        caller.finish()


def commands_are_not_keys():
    caller = Caller(["--speed", "0"])
    try:
        caller.read_for(10, lambda r: len(r) >= len(OPENING))
        caller.send(CLIENT_ANSWERS + naws(80, 25))
        caller.send(bytes([IAC, 241, IAC, 246, IAC, 249, IAC, SB, TTYPE, 0]) + b"xterm" + bytes([IAC, SE]))
        caller.send(bytes([IAC, DO, TTYPE, IAC, DO, TTYPE, IAC, WILL, 39]))
        caller.read_for(1.5)
        check("commands and subnegotiations are no keys", caller.process.poll() is None)
        commands = telnet_parse(bytes(caller.received[len(OPENING):]))[1]
        check("an unknown option is refused, once", sorted(commands) == sorted(
            [bytes([IAC, WONT, TTYPE]), bytes([IAC, DONT, 39])]), repr(commands))
        caller.send(b"\r\n")
        check("CR LF is a key (Enter)", caller.wait() == 0)
    finally:
        caller.finish()


def never_reads():
    for how in ("key", "close", "nothing"):
        caller = Caller(["--speed", "max"], receive_buffer=2048)
        try:
            caller.send(CLIENT_ANSWERS + naws(80, 43))
            # Nothing read: the program's writes find no room.
            time.sleep(2)
            check(f"a caller who never reads does not stop the run ({how})", caller.process.poll() is None)
            if how == "key":
                caller.send(b"k")
                status = caller.wait()
                check("a key still ends the run while the output is stuck", status == 0, f"status {status}")
            elif how == "close":
                caller.client.close()
                status = caller.wait()
                check("the caller closing ends the run", status == 0, f"status {status}")
            else:
                # Neither reading nor closing: gone for good. The system
                # gives the connection up after 10 s without progress.
                status = caller.wait(90)
                check("a caller gone for good ends the run by itself, status 0", status == 0, f"status {status}")
        finally:
            caller.finish()


def hang_up_mid_frame():
    for how in ("reset", "close"):
        caller = Caller(["--speed", "max"])
        try:
            caller.send(CLIENT_ANSWERS + naws(80, 25))
            caller.read_for(10, lambda r: len(r) > len(OPENING) + 200)
            if how == "reset":
                caller.client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            caller.client.close()
            status = caller.wait()
            check(f"a hang-up in a frame ({how}) ends the run with status 0", status == 0, f"status {status}")
        finally:
            stderr = caller.finish()
        check(f"no death by SIGPIPE and no message ({how})", stderr == "", stderr)


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def floods():
    # A caller who floods requests, subnegotiations and commands, and reads
    # nothing: the program's memory stays where it was, and a key still
    # ends the run.
    caller = Caller(["--speed", "0"], receive_buffer=2048)
    try:
        caller.send(CLIENT_ANSWERS + naws(80, 25))
        time.sleep(1)
        before = peak_memory_kib(caller.process.pid)
        block = (bytes([IAC, DO, ECHO, IAC, DONT, ECHO, IAC, WILL, 77, IAC, 241]) * 300
                 + bytes([IAC, SB, 24]) + b"x" * 5000 + bytes([IAC, SE]))
        sent = 0
        # A generous bound: it tells a program that stopped reading from one
        # that reads slowly.
        caller.client.settimeout(120)
        try:
            while sent < 8 * 1024 * 1024:
                caller.client.sendall(block)
                sent += len(block)
        except (socket.timeout, OSError) as error:
            check("the flood is taken in", False, str(error))
        after = peak_memory_kib(caller.process.pid)
        print(f"memory: {before} KiB before a flood of {sent >> 20} MiB, {after} KiB at most after it")
        check("a flood of negotiation stays within a fixed amount of memory",
              before and after and after - before < 2048, f"{before} -> {after} KiB")
        caller.send(b"k")
        check("a key after the flood ends the run with status 0", caller.wait() == 0)
    finally:
        caller.finish()


opening_and_sizes()
size_before_the_opening()
commands_are_not_keys()
never_reads()
hang_up_mid_frame()
floods()
finish()
