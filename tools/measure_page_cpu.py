#!/usr/bin/python3
"""What the web page costs the browser, against a minimal page.

    measure_page_cpu.py --page DIR [--sizes 1400x1100,2800x2200] [--rounds 3] [--seconds 20] [--raster-size]

Headless Chromium with software compositing shows, at each window size, in
turn: a minimal page (a 640x350 canvas stretched to the 4:3 picture by the
compositor, a few pixels of it changed every animation frame; with
--raster-size left at 640x350 at the top left), then the
intro at its default pace. For each it adds up the processor time of the
browser's renderer and GPU processes (utime + stime from /proc) over the
given seconds, after a few seconds to settle, and prints the intro's time
over the minimal page's, round by round. A measurement, not a test: its
numbers depend on the machine and its load.
"""

import argparse
import os
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_page  # noqa: E402

MINIMAL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
canvas { position: absolute; }</style></head>
<body><canvas id="c" width="640" height="350"></canvas>
<script>
const canvas = document.getElementById('c');
const context = canvas.getContext('2d', { alpha: false });
function layOut() {
    const w = innerWidth, h = innerHeight;
    const width = Math.min(w, Math.round(h * 4 / 3)), height = Math.round(width * 3 / 4);
    Object.assign(canvas.style, { left: (w - width) / 2 + 'px', top: (h - height) / 2 + 'px',
                                  width: width + 'px', height: height + 'px' });
}
addEventListener('resize', layOut);
if (!RASTER_SIZE)
    layOut();
let seed = 1;
function random(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; }
function frame() {
    for (let i = 0; i < 4; ++i) {
        context.fillStyle = i < 2 ? '#000' : '#fff';
        context.fillRect(random(640), random(350), 1, 1);
    }
    requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
"""


def start_browser(width, height, profile):
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--disable-gpu-compositing", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile, f"--window-size={width},{height}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    return driver, service.process.pid


def children():
    """{parent: [child pids]} of every process."""
    tree = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        tree.setdefault(int(fields[1]), []).append(int(name))
    return tree


def renderer_and_gpu(root):
    """The renderer and GPU processes among the descendants of `root`."""
    tree = children()
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        pending.extend(tree.get(pid, []))
        try:
            # Chromium's helpers rewrite their command line as one string.
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if b" --type=renderer " in command or b" --type=gpu-process " in command:
            found.append(pid)
    return found


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def measure(driver, root, url, settle, seconds):
    driver.get(url)
    time.sleep(settle)
    pids = renderer_and_gpu(root)
    before = cpu_ticks(pids)
    time.sleep(seconds)
    return (cpu_ticks(pids) - before) / os.sysconf("SC_CLK_TCK")


def serve(directory):
    server = serve_page.make_server(directory, 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="the web build's page folder")
    parser.add_argument("--sizes", default="1400x1100,2800x2200")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=3)
    parser.add_argument("--raster-size", action="store_true",
                        help="the minimal page's canvas at 640x350, not stretched to the picture")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="bbs-intro-minimal-") as minimal, \
            tempfile.TemporaryDirectory(prefix="bbs-intro-chromium-") as profile:
        with open(os.path.join(minimal, "index.html"), "w", encoding="utf-8") as f:
            f.write(MINIMAL_PAGE.replace("RASTER_SIZE", "true" if arguments.raster_size else "false"))
        intro_server, intro_url = serve(arguments.page)
        minimal_server, minimal_url = serve(minimal)
        try:
            for size in arguments.sizes.split(","):
                width, height = (int(v) for v in size.split("x"))
                driver, root = start_browser(width, height, profile)
                try:
                    for round_number in range(1, arguments.rounds + 1):
                        base = measure(driver, root, minimal_url, arguments.settle, arguments.seconds)
                        intro = measure(driver, root, intro_url, arguments.settle, arguments.seconds)
                        print(f"{size} round {round_number}: minimal page {base:.2f} s, intro {intro:.2f} s "
                              f"of processor time in {arguments.seconds:g} s: {intro / base:.2f}x", flush=True)
                finally:
                    driver.quit()
        finally:
            for server in (intro_server, minimal_server):
                server.shutdown()
                server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
