#!/usr/bin/python3
"""--telnet behind a real engine and a real client: xinetd on 127.0.0.1 with
a private configuration (its own file, ports chosen free, nothing of the
system's touched) runs the program for every connection, and Debian's
telnet client calls it inside tmux, through a code page 437 terminal
(cp437_relay.py) as a caller's would show it. Then 50 callers at once.

    telnet_xinetd.py PATH-TO-BBS-INTRO

In panes of 80x25, 80x24 and 80x43, held still at a few iteration counts
(--start-at N --speed 0): the pane shows the rows of the grid its size calls
for, cell for cell as the ANSI art of the same picture (--headless
--screenshot FILE.ans), so every letter of the banner and of both credit
lines that the raster shows is that letter in its cell; nothing but code
page 437 reached the client (anything else would show as a character the
picture does not use); a key ends the run and the connection closes.

Deadlines are generous: they tell an end that comes from one that never
does. Prints the memory each of the 50 programs took at most.
"""
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

import pyte

PROGRAM = sys.argv[1]
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
CLIENT_ANSWERS = bytes([IAC, DO, 1, IAC, DO, 3, IAC, DO, 0, IAC, WILL, 0, IAC, WILL, 31])
CREDIT_2 = "tHe FaRoLiX-TeAMZ [WHQ]"
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cp437_relay.py")
HIGH_BYTES = {0xB3, 0xFA, 0xF9, 0xDF, 0xDC, 0xDD, 0xDE, 0xDB}
SEQUENCE = re.compile(rb"\x1b\[([0-9;?]*)([\x40-\x7e])")
# What the picture's cells may hold: ASCII and the code page 437 bytes the
# letters and the marks for stars and worn letters use.
ALLOWED = set(chr(c) for c in range(0x20, 0x7F)) | set(bytes(sorted(HIGH_BYTES)).decode("cp437"))

CALLERS = 50
# Each program's memory at most, in KiB: the picture and the connection's
# buffers are a few MiB; a flood kept in memory would pass this.
MEMORY_BOUND_KIB = 16 * 1024
failures = 0


def check(name, condition, detail=""):
    global failures
    if condition:
        print(f"ok: {name}")
    else:
        failures += 1
        print(f"FAIL: {name}{': ' + detail if detail else ''}", file=sys.stderr)


def need(*programs):
    missing = [p for p in programs if not shutil.which(p) and not os.path.exists(p)]
    if missing:
        message = f"missing {' '.join(missing)} (scripts/install-deps installs them)"
        if os.environ.get("BBS_ALLOW_SKIP"):
            print(message + ": skipped")
            sys.exit(77)
        print(message, file=sys.stderr)
        sys.exit(1)


def faults_in(output):
    """What in `output` (the client's output after its own lines) an
    ANSI-BBS terminal would not know: bytes outside the picture's code page
    437 set, control bytes other than CR and LF, and sequences other than
    cursor position, SGR, erase in display and line, cursor hide and show."""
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
                     or (final in "hl" and parameters == "?25"))
            if not known:
                faults.append(f"sequence {match.group(0)!r}")
            at = match.end()
            continue
        if (byte < 0x20 and byte not in (0x0D, 0x0A)) or byte == 0x7F:
            faults.append(f"control byte {byte:#x}")
        elif byte >= 0x80 and byte not in HIGH_BYTES:
            faults.append(f"byte {byte:#x}")
        at += 1
    return faults


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Xinetd:
    """xinetd in the foreground with one service per entry of `services`
    (name: the program's arguments after --telnet), each on a free port."""

    def __init__(self, work, services, instances=CALLERS + 10):
        self.ports = {}
        # Its own messages (it would log to syslog) and the services' log.
        self.log = os.path.join(work, "xinetd.log")
        services_log = os.path.join(work, "services.log")
        config = os.path.join(work, "xinetd.conf")
        user = "user = nobody\n    group = nogroup\n" if os.geteuid() == 0 else ""
        text = f"defaults\n{{\n    log_type = FILE {services_log}\n}}\n"
        for name, arguments in services.items():
            port = free_port()
            self.ports[name] = port
            text += f"""
service bbs-intro-{name}
{{
    type = UNLISTED
    id = bbs-intro-{name}-{port}
    port = {port}
    bind = 127.0.0.1
    socket_type = stream
    protocol = tcp
    wait = no
    {user}    server = {PROGRAM}
    server_args = --telnet {' '.join(arguments)}
    instances = {instances}
    per_source = {instances}
    passenv =
    log_on_success = PID EXIT
    log_on_failure = HOST
}}
"""
        with open(config, "w") as out:
            out.write(text)
        # timeout: it goes by itself should this script die.
        self.process = subprocess.Popen(["timeout", "900", "/usr/sbin/xinetd", "-dontfork", "-filelog", self.log, "-f", config, "-pidfile",
                                         os.path.join(work, "xinetd.pid")], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin"})
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and "Started working" not in self.log_text():
            time.sleep(0.1)
        self.started = "Started working" in self.log_text()

    def log_text(self):
        try:
            with open(self.log) as log:
                return log.read()
        except OSError:
            return ""

    def children(self):
        """The programs xinetd runs now."""
        pid = self.xinetd_pid()
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/status") as status:
                        fields = dict(line.split(":", 1) for line in status if ":" in line)
                except OSError:
                    continue
                if fields.get("PPid", "").strip() == str(pid):
                    found.append((int(entry), fields))
        return found

    def xinetd_pid(self):
        # timeout's child.
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as stat:
                        fields = stat.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == self.process.pid:
                    return int(entry)
        return None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def ansi_art(iterations, work):
    path = os.path.join(work, f"picture-{iterations}.ans")
    subprocess.run([PROGRAM, "--headless", "--iterations", str(iterations), "--screenshot", path, "--quiet"],
                   check=True, timeout=120)
    with open(path, "rb") as file:
        data = file.read()
    screen = pyte.Screen(80, 44)
    pyte.Stream(screen).feed(data[:data.index(b"\x1a")].decode("cp437"))
    return screen.display[:43]


def telnet_in_tmux(xinetd, work, iterations, picture):
    for rows in (25, 24, 43):
        name = f"telnet in 80x{rows} at {iterations}"
        socket_name = f"bbs-telnet-{os.getpid()}-{rows}-{iterations}"
        tmux = ["tmux", "-L", socket_name, "-f", "/dev/null"]
        received = os.path.join(work, f"received-{rows}-{iterations}")
        command = (f"env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 /usr/bin/python3 {RELAY} {received} "
                   f"telnet 127.0.0.1 {xinetd.ports[str(iterations)]}")
        subprocess.run(tmux + ["-u", "new-session", "-d", "-x", "80", "-y", str(rows), "-s", "caller", command],
                       check=True)
        first = 43 - min(rows, 43)

        def pane():
            done = subprocess.run(tmux + ["capture-pane", "-p", "-t", "caller"], capture_output=True)
            return done.stdout.decode("utf-8", errors="replace").split("\n")[:rows]

        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                lines = pane()
                if len(lines) > 42 - first and CREDIT_2 in lines[42 - first]:
                    break
                time.sleep(0.1)
            # The picture is held still: a moment more changes nothing.
            time.sleep(0.5)
            lines = pane()
            lines += [""] * (rows - len(lines))
            wrong = [f"row {line + 1}: shown {lines[line].rstrip()!r}, want {picture[first + line].rstrip()!r}"
                     for line in range(min(rows, 43))
                     if lines[line].rstrip() != (picture[first + line][:79] if line == rows - 1
                                                 else picture[first + line]).rstrip()]
            check(f"{name}: grid rows {first + 1}..43 cell for cell", not wrong, "\n  ".join(wrong[:4]))
            odd = sorted(set("".join(lines)) - ALLOWED - {" "})
            check(f"{name}: the pane shows only what the picture uses", not odd, repr(odd[:10]))
            with open(received, "rb") as log:
                data = log.read()
            # After the client's own lines, the picture.
            start = data.find(b"\x1b[")
            faults = faults_in(data[start:]) if start >= 0 else ["no picture"]
            check(f"{name}: nothing but code page 437 in known sequences reached the client", not faults,
                  "; ".join(faults[:5]))
            subprocess.run(tmux + ["send-keys", "-t", "caller", "q"], check=True)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if subprocess.run(tmux + ["has-session", "-t", "caller"], capture_output=True).returncode != 0:
                    break
                time.sleep(0.1)
            closed = subprocess.run(tmux + ["has-session", "-t", "caller"], capture_output=True).returncode != 0
            check(f"{name}: a key ends the run and the connection closes (the client exits)", closed)
        finally:
            subprocess.run(tmux + ["kill-server"], capture_output=True)


def naws(columns, rows):
    return bytes([IAC, SB, 31]) + struct.pack(">HH", columns, rows) + bytes([IAC, SE])


def many_callers(xinetd):
    port = xinetd.ports["many"]
    callers = []
    try:
        for _ in range(CALLERS):
            caller = socket.create_connection(("127.0.0.1", port), timeout=30)
            callers.append(caller)
        received = [0] * CALLERS
        for i, caller in enumerate(callers):
            caller.sendall(CLIENT_ANSWERS + naws(80, 25))
        deadline = time.monotonic() + 60
        for i, caller in enumerate(callers):
            caller.settimeout(1)
            while received[i] < 3000 and time.monotonic() < deadline:
                try:
                    chunk = caller.recv(65536)
                except socket.timeout:
                    continue
                if not chunk:
                    break
                received[i] += len(chunk)
        served = sum(1 for count in received if count >= 3000)
        check(f"{CALLERS} callers at once: all served a picture", served == CALLERS, f"{served} served")
        programs = xinetd.children()
        check(f"{CALLERS} callers at once: one program each", len(programs) == CALLERS, f"{len(programs)} running")
        peaks = [int(fields.get("VmHWM", "0 kB").split()[0]) for _, fields in programs]
        if peaks:
            print(f"memory: each program at most {max(peaks)} KiB resident (VmHWM; smallest {min(peaks)} KiB)")
        check(f"{CALLERS} callers at once: each program's memory bounded", peaks and max(peaks) < MEMORY_BOUND_KIB,
              f"largest {max(peaks) if peaks else '?'} KiB")
        for caller in callers:
            caller.sendall(b" ")
        ended = 0
        deadline = time.monotonic() + 60
        for caller in callers:
            caller.settimeout(1)
            while time.monotonic() < deadline:
                try:
                    if not caller.recv(65536):
                        ended += 1
                        break
                except socket.timeout:
                    continue
                except ConnectionResetError:
                    ended += 1
                    break
        check(f"{CALLERS} callers at once: a key ends every run and closes its connection", ended == CALLERS,
              f"{ended} closed")
        deadline = time.monotonic() + 30
        while xinetd.children() and time.monotonic() < deadline:
            time.sleep(0.1)
        check(f"{CALLERS} callers at once: no program left", not xinetd.children())
    finally:
        for caller in callers:
            caller.close()


def main():
    need("/usr/sbin/xinetd", "telnet", "tmux", "timeout")
    work = tempfile.mkdtemp(prefix="bbs-xinetd-")
    os.chmod(work, 0o755)
    counts = (5000, 15000)
    services = {str(n): ["--start-at", str(n), "--speed", "0"] for n in counts}
    services["many"] = ["--start-at", "3000"]
    xinetd = Xinetd(work, services)
    try:
        check("xinetd starts with the private configuration", xinetd.started, xinetd.log_text()[-400:])
        if not xinetd.started:
            return
        for iterations in counts:
            telnet_in_tmux(xinetd, work, iterations, ansi_art(iterations, work))
        many_callers(xinetd)
    finally:
        xinetd.stop()
        shutil.rmtree(work, ignore_errors=True)


main()
sys.exit(1 if failures else 0)
