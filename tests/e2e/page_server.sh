#!/usr/bin/env bash
# The page server: a file, a missing one, a NUL byte in the path (a bad
# request, not a traceback), and a connection that says nothing (closed
# after the idle timeout, so it holds no thread for ever).
set -uo pipefail
tests_dir=$(realpath "${2:?usage: $0 PATH-TO-BBS-INTRO TESTS-DIR}")
exec /usr/bin/python3 - "$tests_dir/../tools" <<'PYTHON'
import http.client
import os
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, sys.argv[1])
import serve_page  # noqa: E402

failures = 0


def check(name, ok):
    global failures
    print(("ok: " if ok else "FAIL: ") + name)
    failures += 0 if ok else 1


with tempfile.TemporaryDirectory() as directory:
    with open(os.path.join(directory, "index.html"), "w") as page:
        page.write("<p>page</p>")
    errors = []
    server = serve_page.make_server(directory, 0, quiet=True, idle_timeout=1)
    server.handle_error = lambda request, address: errors.append(sys.exc_info())
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    for path, status in [("/index.html", 200), ("/missing.html", 404), ("/%00", 400), ("/a%00b.html", 400),
                         ("/index.html%00.txt", 400), ("/index.html?x=%00", 200)]:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        connection.request("GET", path)
        response = connection.getresponse()
        response.read()
        check(f"GET {path}: {status} (got {response.status})", response.status == status)
        connection.close()
    check("no handler raised", not errors)

    # Silent after connecting: closed by the server, well within the
    # generous deadline (the timeout is 1 s).
    silent = socket.create_connection(("127.0.0.1", port), timeout=60)
    started = time.monotonic()
    try:
        closed = silent.recv(1) == b""
    except (socket.timeout, ConnectionError):
        closed = False
    check("a silent connection is closed by the server", closed and time.monotonic() - started < 60)
    silent.close()
    server.shutdown()
    server.server_close()

sys.exit(1 if failures else 0)
PYTHON
