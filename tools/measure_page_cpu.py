#!/usr/bin/python3
"""What the web page costs the browser, against minimal pages.

    measure_page_cpu.py --page DIR [--sizes 1400x1100,2800x2200] [--rounds 3] [--seconds 20]

Headless Chromium with software compositing shows, at each window size, in
turn, round by round, four pages that each change a few pixels every
animation frame:
- raster: a minimal page with a 640x350 canvas left at 640x350;
- stretched: the same canvas stretched by the compositor to the 4:3 picture;
- device: a canvas of the 4:3 picture's size in device pixels, not
  stretched: what any page costs that shows the picture in the screen's own
  pixels, before it draws anything of its own;
- intro: the intro at its default pace.
For each it adds up the processor time of the browser's renderer and GPU
processes (utime + stime from /proc) over the given seconds, after a few
seconds to settle, and prints the times (renderer + GPU) and the intro's
time over each minimal page's. A measurement, not a test: its numbers
depend on the machine and its load.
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

# MODE is "raster", "stretched" or "device".
MINIMAL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,">
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
canvas { position: absolute; }</style></head>
<body><canvas id="c" width="640" height="350"></canvas>
<script>
const mode = 'MODE';
const canvas = document.getElementById('c');
const context = canvas.getContext('2d', { alpha: false });
function layOut() {
    const w = innerWidth, h = innerHeight;
    const width = Math.min(w, Math.round(h * 4 / 3)), height = Math.round(width * 3 / 4);
    Object.assign(canvas.style, { left: (w - width) / 2 + 'px', top: (h - height) / 2 + 'px',
                                  width: width + 'px', height: height + 'px' });
    if (mode === 'device') {
        canvas.width = Math.round(width * devicePixelRatio);
        canvas.height = Math.round(height * devicePixelRatio);
    }
}
if (mode !== 'raster') {
    addEventListener('resize', layOut);
    layOut();
}
let seed = 1;
function random(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; }
function frame() {
    for (let i = 0; i < 4; ++i) {
        context.fillStyle = i < 2 ? '#000' : '#fff';
        context.fillRect(random(canvas.width), random(canvas.height), 1, 1);
    }
    requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
"""
MINIMAL_MODES = ("raster", "stretched", "device")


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
    """(pid, "renderer" or "gpu") of those processes among the descendants of `root`."""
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
        if b" --type=renderer " in command:
            found.append((pid, "renderer"))
        elif b" --type=gpu-process " in command:
            found.append((pid, "gpu"))
    return found


def cpu_ticks(pids):
    """{pid: utime + stime} of each process still there."""
    ticks = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return ticks


def measure(driver, root, url, settle, seconds):
    """(renderer seconds, GPU seconds) of processor time while `url` shows."""
    driver.get(url)
    time.sleep(settle)
    kinds = dict(renderer_and_gpu(root))
    before = cpu_ticks(kinds)
    time.sleep(seconds)
    after = cpu_ticks(kinds)
    spent = {"renderer": 0, "gpu": 0}
    for pid, ticks in after.items():
        spent[kinds[pid]] += ticks - before.get(pid, ticks)
    tick = os.sysconf("SC_CLK_TCK")
    return spent["renderer"] / tick, spent["gpu"] / tick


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
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="bbs-intro-minimal-") as minimal, \
            tempfile.TemporaryDirectory(prefix="bbs-intro-chromium-") as profile:
        for mode in MINIMAL_MODES:
            os.makedirs(os.path.join(minimal, mode))
            with open(os.path.join(minimal, mode, "index.html"), "w", encoding="utf-8") as f:
                f.write(MINIMAL_PAGE.replace("MODE", mode))
        intro_server, intro_url = serve(arguments.page)
        minimal_server, minimal_url = serve(minimal)
        pages = [(mode, f"{minimal_url}{mode}/") for mode in MINIMAL_MODES] + [("intro", intro_url)]
        try:
            for size in arguments.sizes.split(","):
                width, height = (int(v) for v in size.split("x"))
                driver, root = start_browser(width, height, profile)
                try:
                    for round_number in range(1, arguments.rounds + 1):
                        spent = {name: measure(driver, root, url, arguments.settle, arguments.seconds)
                                 for name, url in pages}
                        total = {name: sum(times) for name, times in spent.items()}
                        times = ", ".join(f"{name} {total[name]:.2f} s ({times[0]:.2f} + {times[1]:.2f})"
                                          for name, times in spent.items())
                        ratios = ", ".join(f"over {mode} {total['intro'] / total[mode]:.2f}x"
                                           for mode in MINIMAL_MODES)
                        print(f"{size} round {round_number}, processor time in {arguments.seconds:g} s "
                              f"(renderer + GPU): {times}; intro {ratios}", flush=True)
                finally:
                    driver.quit()
        finally:
            for server in (intro_server, minimal_server):
                server.shutdown()
                server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
