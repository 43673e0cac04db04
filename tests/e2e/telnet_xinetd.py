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
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from caller_common import CLIENT_ANSWERS, PROGRAM, CallerPane, ansi_art, check_picture, free_port, key_ends, naws  # noqa: E402
from e2e_common import check, finish, need  # noqa: E402

CALLERS = 50
# Each program's memory at most, in KiB: the picture and the connection's
# buffers are a few MiB (some 14 MiB with the sanitizers); a picture or a
# flood kept per frame would pass this.
MEMORY_BOUND_KIB = 32 * 1024


def others_can_run(path):
    """Whether any user can reach and run `path` (every directory on the way
    searchable by others, the file executable by them)."""
    path = os.path.realpath(path)
    if not os.stat(path).st_mode & 0o001:
        return False
    directory = os.path.dirname(path)
    while True:
        if not os.stat(directory).st_mode & 0o001:
            return False
        if directory == "/":
            return True
        directory = os.path.dirname(directory)


class Xinetd:
    """xinetd in the foreground with one service per entry of `services`
    (name: the program's arguments after --telnet), each on a free port."""

    def __init__(self, work, services, instances=CALLERS + 10):
        self.ports = {}
        # Its own messages (it would log to syslog) and the services' log.
        self.log = os.path.join(work, "xinetd.log")
        services_log = os.path.join(work, "services.log")
        config = os.path.join(work, "xinetd.conf")
        # As root, the programs run as nobody where nobody can reach them.
        user = "user = nobody\n    group = nogroup\n" if os.geteuid() == 0 and others_can_run(PROGRAM) else ""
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


def telnet_in_tmux(xinetd, work, iterations, picture):
    for rows in (25, 24, 43):
        name = f"telnet in 80x{rows} at {iterations}"
        pane = CallerPane(f"{rows}-{iterations}", rows, os.path.join(work, f"received-{rows}-{iterations}"),
                          f"telnet 127.0.0.1 {xinetd.ports[str(iterations)]}")
        try:
            check_picture(name, pane, picture)
            key_ends(name, pane)
        finally:
            pane.close()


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
finish()
