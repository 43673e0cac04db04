#!/usr/bin/python3
# A listener on a free TCP port of 127.0.0.1 that takes every connection and
# never says a word (a stale forwarded display). Prints its port, then
# serves until it is killed. DISPLAY 127.0.0.1:N is port 6000+N.
import socket

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
held = []
while True:
    held.append(listener.accept()[0])
