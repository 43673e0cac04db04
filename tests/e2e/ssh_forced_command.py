#!/usr/bin/python3
"""The intro as a board's SSH account shows it: Debian's sshd on a free
loopback port with a throwaway host key and a private sshd_config whose
ForceCommand runs the intro; Debian's ssh client, with a throwaway key,
calls it with -tt inside tmux, through a code page 437 terminal
(cp437_relay.py) as SyncTERM would show it. In panes of 80x25 and 80x43 the
picture is the grid's rows cell for cell, and a key ends the run and the
session.

    ssh_forced_command.py PATH-TO-BBS-INTRO

The account is the test's own user (as root, root with keys only). sshd
listens on 127.0.0.1 only, stops by itself, and touches nothing of the
system's but the privilege separation directory it needs when started as
root. Skipped, with the reason, only where sshd cannot run at all.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from caller_common import PROGRAM, CallerPane, ansi_art, check_picture, free_port, key_ends  # noqa: E402
from e2e_common import check, finish, need  # noqa: E402

ITERATIONS = 15000


def skip(reason):
    print(f"sshd cannot run here: {reason}: skipped")
    sys.exit(77)


def main():
    need("/usr/sbin/sshd", "ssh", "ssh-keygen", "tmux", "timeout")
    work = tempfile.mkdtemp(prefix="bbs-ssh-")
    os.chmod(work, 0o755)
    user = pwd.getpwuid(os.geteuid()).pw_name
    for key in ("host_key", "user_key"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(work, key)], check=True)
    shutil.copy(os.path.join(work, "user_key.pub"), os.path.join(work, "authorized_keys"))
    port = free_port()
    config = os.path.join(work, "sshd_config")
    with open(config, "w") as out:
        out.write(f"""Port {port}
ListenAddress 127.0.0.1
HostKey {work}/host_key
PidFile {work}/sshd.pid
AuthorizedKeysFile {work}/authorized_keys
AllowUsers {user}
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitTTY yes
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PermitUserEnvironment no
ForceCommand {PROGRAM} --terminal --charset cp437 --start-at {ITERATIONS} --speed 0
""")
    if os.geteuid() == 0:
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
    tested = subprocess.run(["/usr/sbin/sshd", "-t", "-f", config], capture_output=True, text=True)
    if tested.returncode != 0:
        skip(tested.stderr.strip().splitlines()[-1] if tested.stderr.strip() else "sshd -t failed")
    log = os.path.join(work, "sshd.log")
    sshd = subprocess.Popen(["timeout", "600", "/usr/sbin/sshd", "-D", "-e", "-f", config, "-E", log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and "Server listening" not in open_text(log):
            if sshd.poll() is not None:
                skip(open_text(log).strip()[-200:] or "sshd ended at once")
            time.sleep(0.1)
        check("sshd listens on the loopback port", "Server listening" in open_text(log), open_text(log)[-300:])
        picture = ansi_art(ITERATIONS, work)
        client = (f"ssh -tt -F /dev/null -i {work}/user_key -p {port} -o BatchMode=yes "
                  f"-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR "
                  f"{user}@127.0.0.1")
        for rows in (25, 43):
            name = f"ssh -tt in 80x{rows}"
            pane = CallerPane(f"ssh-{rows}", rows, os.path.join(work, f"received-{rows}"), client)
            try:
                check_picture(name, pane, picture)
                key_ends(name, pane)
            finally:
                pane.close()
    finally:
        sshd.terminate()
        try:
            sshd.wait(20)
        except subprocess.TimeoutExpired:
            sshd.kill()
            sshd.wait()
        shutil.rmtree(work, ignore_errors=True)


def open_text(path):
    try:
        with open(path) as file:
            return file.read()
    except OSError:
        return ""


main()
finish()
