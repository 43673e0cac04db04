#!/usr/bin/python3
"""Serves the web page's folder on 127.0.0.1, for a browser on this machine.

    serve_page.py DIR [--port N] [--quiet]

Prints the address once the server listens ("http://127.0.0.1:N/"); port 0
takes any free one. Only the loopback interface is served. Python's
http.server with the WebAssembly MIME type made sure of (browsers compile
.wasm while it downloads only when it comes as application/wasm) and no
caching, so a rebuilt page is what the browser gets. A path that cannot
name a file (a NUL byte in it) is a bad request (400), and a connection
that sends nothing for IDLE_TIMEOUT seconds is closed.
"""

import argparse
import functools
import http.server
import sys
import urllib.parse

# Seconds a connection may stay silent before the server closes it.
IDLE_TIMEOUT = 30


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".svg": "image/svg+xml",
        ".html": "text/html; charset=utf-8",
    }
    quiet = False
    timeout = IDLE_TIMEOUT

    def send_head(self):
        path = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0])
        if "\0" in path:
            self.send_error(400, "Bad request: a NUL byte in the path")
            return None
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def make_server(directory, port=0, quiet=False, idle_timeout=IDLE_TIMEOUT):
    handler = functools.partial(
        type("Handler", (PageHandler,), {"quiet": quiet, "timeout": idle_timeout}), directory=directory)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(description="Serve the web page on 127.0.0.1.")
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--quiet", action="store_true")
    arguments = parser.parse_args()
    server = make_server(arguments.directory, arguments.port, arguments.quiet)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
