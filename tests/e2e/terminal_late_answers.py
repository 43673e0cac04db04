#!/usr/bin/python3
"""The terminal host and a terminal that answers its questions late.

Runs `bbs-intro --terminal --speed 0` on a pseudo-terminal that says it is
100 columns by 46 rows of 10x20 pixels and answers the start-up questions
only after 300 ms, long after the host stopped waiting: as kitty does when it
is slow to start. The answers must not read as keys (ESC _ would be Alt+_ and
end the run); they are taken up when they come: the picture turns to kitty
graphics, the kitty keyboard protocol is pushed. A key then ends the run with
status 0, and the keyboard flags are popped and the images deleted. The
same for the answer coming in pieces, as over a slow link: 20-byte packets
100 ms apart, and one byte every 30 ms.

    terminal_late_answers.py BBS-INTRO
"""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_common import fork_on_pty, read_for, report  # noqa: E402

ANSWER = b"\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;20;10t\x1b[?62;c"


def whole(fd):
    os.write(fd, ANSWER)


def in_pieces(size, apart):
    """The answer in pieces of `size` bytes, `apart` seconds apart: a slow
    link. The picture is read meanwhile, so the pty never fills."""
    def send(fd):
        for start in range(0, len(ANSWER), size):
            os.write(fd, ANSWER[start:start + size])
            time.sleep(apart)
    return send


def run_case(binary, name, answer):
    pid, fd = fork_on_pty(binary, ["--terminal", "--speed", "0"], 46, 100, 1000, 920)
    failures = []
    start = read_for(fd, 5, until=b"\x1b[c")
    if b"\x1b[c" not in start:
        failures.append("the host did not ask for the device attributes")
    # The host waits 100 ms; this terminal answers at 300.
    before = read_for(fd, 0.3)
    if b"\x1b_Ga=T" in before:
        failures.append("kitty graphics before the terminal said it has them")
    sender = threading.Thread(target=answer, args=(fd,))
    sender.start()
    after = b""
    while sender.is_alive():
        after += read_for(fd, 0.05)
    sender.join()
    after += read_for(fd, 1.5, until=b"\x1b_Ga=T")
    if b"\x1b_Ga=T" not in after:
        failures.append("the late answer did not turn the picture to kitty graphics")
    if b"\x1b[>1u" not in after:
        failures.append("the late answer did not push the kitty keyboard flags")
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        failures.append(f"the late answer ended the run (status {status})")
    else:
        os.write(fd, b"q")
        end = read_for(fd, 3)
        done, status = os.waitpid(pid, 0)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            failures.append(f"q: status {status}")
        if b"\x1b[<u" not in end or b"\x1b_Ga=d,d=A" not in end:
            failures.append("the keyboard flags or the images were not given back")
    os.close(fd)
    return report(name, failures, "taken up, not read as keys")


def main():
    binary = sys.argv[1]
    failures = []
    for name, answer in [("whole", whole), ("20-byte packets 100 ms apart", in_pieces(20, 0.1)),
                         ("one byte every 30 ms", in_pieces(1, 0.03))]:
        failures += run_case(binary, name, answer)
    if not failures:
        print("late answers: taken up, not read as keys; PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
