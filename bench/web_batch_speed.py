#!/usr/bin/python3
"""The page's main loop in a real browser: nanoseconds per iteration of the
start-at batch, in headless Chromium.

    web_batch_speed.py PAGE_DIR [--iterations N] [--rounds R]

PAGE_DIR is a built page (build/web/page). Each round opens ?start-at=0 and
?start-at=N (speed=0, so the picture is held once the batch is done) and
takes the difference of the two first-picture marks over N. The first round
includes the browser's first start; pin the run (taskset) on a busy machine.
"""

import argparse
import os
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import serve_page  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--iterations", type=int, default=5000000)
    parser.add_argument("--rounds", type=int, default=3)
    arguments = parser.parse_args()

    server = serve_page.make_server(arguments.page, 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    with tempfile.TemporaryDirectory(prefix="bbs-intro-speed-") as profile:
        options = webdriver.ChromeOptions()
        for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage",
                     "--user-data-dir=" + profile, "--window-size=1000,800"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            def first_picture(count):
                browser.get(base + f"?start-at={count}&speed=0")
                # Generous: a loaded machine, a slow browser.
                deadline = time.monotonic() + 600
                while time.monotonic() < deadline:
                    mark = browser.execute_script(
                        "const e = performance.getEntriesByName('first-picture');"
                        "return e.length ? e[0].startTime : null;")
                    if mark is not None:
                        return mark
                    time.sleep(0.05)
                raise SystemExit(f"no first picture for start-at={count}")

            for round_number in range(1, arguments.rounds + 1):
                empty = first_picture(0)
                full = first_picture(arguments.iterations)
                print(f"round {round_number}: {(full - empty) * 1e6 / arguments.iterations:.1f} ns per iteration "
                      f"({full - empty:.0f} ms for {arguments.iterations} iterations)", flush=True)
        finally:
            browser.quit()
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    main()
