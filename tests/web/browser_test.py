#!/usr/bin/python3
"""The web page in a real browser: Debian's Chromium, driven by Selenium.

    browser_test.py --page DIR --headless-intro BINARY [unittest options]
    browser_test.py --page DIR --screenshot FILE.png [--query '?...'] [--size WxH]

The first form runs the tests: the page is served from DIR on 127.0.0.1 and
its pictures are compared with the PNGs of the headless host BINARY. The
second writes a screenshot of the page as a person would see it.

What the tests hold the page to: the canvas after ?start-at=N&speed=0 is the
headless picture of N iterations, pixel for pixel; the keys that end the
window end the page and the others do not, and only the intro's own keys
lose their default action; the pace is 250 iterations a second; the end
goes black with a line to start again; a bad parameter gives one line and
the defaults; the browser logs no errors.
"""

import argparse
import base64
import io
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

import numpy
from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import serve_page  # noqa: E402

arguments = None
server = None
browser = None
base_url = None
profile = None

# Generous: CI machines may have two loaded cores.
WAIT_SECONDS = 30


def start_browser(width, height, scale=1):
    global profile
    profile = tempfile.TemporaryDirectory(prefix="bbs-intro-chromium-")
    options = webdriver.ChromeOptions()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile.name, f"--window-size={width},{height}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    # Containers often give /dev/shm only 64 MB, which a renderer outgrows.
    options.add_argument("--disable-dev-shm-usage")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    set_viewport(driver, width, height, scale)
    return driver


def set_viewport(driver, width, height, scale=1):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def start_server(directory):
    global server, base_url
    server = serve_page.make_server(directory, 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base_url = f"http://127.0.0.1:{server.server_address[1]}/"


def setUpModule():
    global browser
    start_server(arguments.page)
    browser = start_browser(1400, 1100)


def tearDownModule():
    if browser:
        browser.quit()
    if server:
        server.shutdown()
        server.server_close()
    if profile:
        profile.cleanup()


def intro_data():
    return browser.execute_script(
        "const c = document.getElementById('intro');"
        "return c ? [c.dataset.state, Number(c.dataset.iterations)] : [null, 0];")


def wait_for(condition, what, timeout=WAIT_SECONDS):
    return WebDriverWait(browser, timeout, poll_frequency=0.05).until(lambda _: condition(), message=what)


def open_page(query=""):
    browser.get(base_url + query)
    # The module has started once data-state is kept by the page's frames.
    wait_for(lambda: browser.execute_script("return performance.getEntriesByName('first-picture').length > 0"),
             "the first picture")


def canvas_pixels():
    return pixels_of_data_url(
        browser.execute_script("return document.getElementById('intro').toDataURL('image/png');"))


def png_pixels(path):
    return numpy.asarray(Image.open(path).convert("RGB"))


def describe_difference(actual, expected):
    if actual.shape == expected.shape and numpy.array_equal(actual, expected):
        return "the same"
    if actual.shape != expected.shape:
        return f"size {actual.shape} instead of {expected.shape}"
    differing = numpy.argwhere(numpy.any(actual != expected, axis=2))
    y, x = differing[0]
    return (f"{len(differing)} pixels differ; the first at ({x}, {y}) is {tuple(actual[y, x])}, "
            f"expected {tuple(expected[y, x])}")


def pixels_of_data_url(url):
    data = base64.b64decode(url.split(",", 1)[1])
    return numpy.asarray(Image.open(io.BytesIO(data)).convert("RGB"))


def both_canvases():
    # One script, so both are of the same moment: frames do not run
    # while it does.
    urls = browser.execute_script(
        "return ['intro', 'screen'].map(id => document.getElementById(id).toDataURL('image/png'));")
    return [pixels_of_data_url(url) for url in urls]


def sharp_taps(source, output, factor):
    # The window's sharp filter (hosts/picture/picture_scaler.h), written out
    # again: raster pixels first and second and the weight of the second in
    # 256ths, for each screen pixel along one axis.
    prescaled = source * factor
    unit = 2 * output
    position = (2 * numpy.arange(output, dtype=numpy.int64) + 1) * prescaled - output
    index = numpy.where(position > 0, position // unit, 0)
    weight = numpy.where(position > 0, (position % unit * 256 + unit // 2) // unit, 0)
    index = numpy.where(weight == 256, index + 1, index)
    weight = numpy.where(weight == 256, 0, weight)
    last = index >= prescaled - 1
    index = numpy.where(last, prescaled - 1, index)
    weight = numpy.where(last, 0, weight)
    first = index // factor
    second = numpy.where(weight > 0, index + 1, index) // factor
    weight = numpy.where(second == first, 0, weight)
    return first, second, weight


def sharp_scaled(raster, width, height):
    def blend(a, b, weight):
        return (a * (256 - weight) + b * weight) >> 8

    raster = raster.astype(numpy.int64)
    across, down = max(1, width // raster.shape[1]), max(1, height // raster.shape[0])
    c1, c2, cw = sharp_taps(raster.shape[1], width, across)
    r1, r2, rw = sharp_taps(raster.shape[0], height, down)
    rows = blend(raster[:, c1], raster[:, c2], cw[None, :, None])
    return blend(rows[r1], rows[r2], rw[:, None, None]).astype(numpy.uint8)


def press(*keys, modifier=None):
    actions = ActionChains(browser)
    if modifier:
        actions.key_down(modifier)
    for key in keys:
        actions.send_keys(key)
    if modifier:
        actions.key_up(modifier)
    actions.perform()


def record_key_defaults():
    # Registered after the page's own handler, so it sees what the page did.
    browser.execute_script(
        "window.keyLog = [];"
        "window.addEventListener('keydown', e => window.keyLog.push([e.code, e.defaultPrevented]));")


class BrowserTest(unittest.TestCase):
    def tearDown(self):
        errors = [entry for entry in browser.get_log("browser") if entry.get("level") == "SEVERE"]
        self.assertEqual(errors, [], "the browser logged errors")


class PictureTest(BrowserTest):
    def test_canvas_is_the_headless_picture_of_n_iterations(self):
        # The set-up alone, the first step, a typing cycle, the first colour
        # restart, and long runs that pass many drift changes.
        counts = [0, 1, 481, 3601, 12345, 100000]
        with tempfile.TemporaryDirectory(prefix="bbs-intro-web-") as folder:
            for count in counts:
                path = os.path.join(folder, f"headless-{count}.png")
                subprocess.run([arguments.headless_intro, "--headless", "--iterations", str(count),
                                "--screenshot", path], check=True, timeout=120)
                with self.subTest(iterations=count):
                    open_page(f"?start-at={count}&speed=0")
                    self.assertEqual(intro_data(), ["running", count])
                    actual = canvas_pixels()
                    expected = png_pixels(path)
                    self.assertEqual(describe_difference(actual, expected), "the same")

    def test_texts_from_the_address_are_those_of_the_options(self):
        banner = "\u2554\u2550 The Rusty Modem \u2550\u2557 +1-555-0123"
        credit = "SysOp: Gr\u00fc\u00dfi"
        with tempfile.TemporaryDirectory(prefix="bbs-intro-web-") as folder:
            path = os.path.join(folder, "texts.png")
            subprocess.run([arguments.headless_intro, "--headless", "--iterations", "600", "--banner", banner,
                            "--credit-line-2", credit, "--screenshot", path], check=True, timeout=120)
            open_page("?start-at=600&speed=0&banner=" + urllib.parse.quote(banner)
                      + "&credit-line-2=" + urllib.parse.quote_plus(credit))
            self.assertEqual(intro_data(), ["running", 600])
            self.assertEqual(describe_difference(canvas_pixels(), png_pixels(path)), "the same")

    def test_a_frozen_picture_holds(self):
        open_page("?start-at=500&speed=0")
        before = canvas_pixels()
        time.sleep(0.5)
        self.assertEqual(intro_data(), ["running", 500])
        self.assertTrue(numpy.array_equal(canvas_pixels(), before))

    def test_the_screen_shows_the_raster_as_the_window_scales_it(self):
        # While it runs, so that the changed tiles of many frames add up;
        # and after the page changed its size, so that all is drawn again
        # (the last, a 4K screen, makes the module's memory grow).
        try:
            for width, height, scale in ((1400, 1100, 1), (700, 550, 2), (1000, 400, 1), (1920, 1080, 2)):
                with self.subTest(viewport=(width, height), scale=scale):
                    if (width, height, scale) == (1400, 1100, 1):
                        open_page()
                    else:
                        set_viewport(browser, width, height, scale)
                    start = intro_data()[1]
                    wait_for(lambda: intro_data()[1] > start + 100, "iterations")
                    raster, screen = both_canvases()
                    expected = sharp_scaled(raster, screen.shape[1], screen.shape[0])
                    self.assertEqual(describe_difference(screen, expected), "the same")
        finally:
            set_viewport(browser, 1400, 1100)

    def test_the_picture_fills_the_page_at_four_to_three_in_device_pixels(self):
        cases = [
            # CSS viewport, device pixel ratio, the picture in device pixels
            # (the canvas's own size too, large screens included).
            ((1400, 1100), 1, (0, 25, 1400, 1050)),
            ((1000, 400), 1, (233, 0, 533, 400)),
            ((700, 550), 2, (0, 25, 1400, 1050)),
            ((2800, 2200), 1, (0, 50, 2800, 2100)),
            ((1400, 1100), 2, (0, 50, 2800, 2100)),
        ]
        try:
            for (width, height), scale, (x, y, w, h) in cases:
                with self.subTest(viewport=(width, height), scale=scale):
                    set_viewport(browser, width, height, scale)
                    open_page()
                    placed = browser.execute_script(
                        "const s = document.getElementById('screen'); const r = s.getBoundingClientRect();"
                        "return [s.width, s.height, r.left * devicePixelRatio, r.top * devicePixelRatio,"
                        " r.width * devicePixelRatio, r.height * devicePixelRatio];")
                    self.assertEqual(placed[:2], [w, h])
                    self.assertEqual([round(v) for v in placed[2:]], [x, y, w, h])
        finally:
            set_viewport(browser, 1400, 1100)


class KeyTest(BrowserTest):
    def run_until_running(self):
        open_page()
        wait_for(lambda: intro_data()[1] > 0, "iterations")
        record_key_defaults()

    def key_log(self):
        return browser.execute_script("return window.keyLog;")

    def test_keys_that_end_the_intro(self):
        cases = [
            ("F1", (Keys.F1,), None, "F1"),
            ("a letter", ("q",), None, "KeyQ"),
            ("Enter", (Keys.RETURN,), None, "Enter"),
            ("keypad Enter", (Keys.ENTER,), None, "NumpadEnter"),
            ("Ctrl+C", ("c",), Keys.CONTROL, "KeyC"),
            # Ctrl, not Alt (Alt+Enter is the full screen key).
            ("Ctrl+Enter", (Keys.RETURN,), Keys.CONTROL, "Enter"),
            ("an arrow", (Keys.ARROW_LEFT,), None, "ArrowLeft"),
        ]
        for name, keys, modifier, code in cases:
            with self.subTest(key=name):
                self.run_until_running()
                press(*keys, modifier=modifier)
                wait_for(lambda: intro_data()[0] == "ended", f"the end after {name}")
                self.assertIn([code, True], self.key_log())
                # Text mode: the picture is black, and one line offers a restart.
                self.assertFalse(canvas_pixels().any())
                self.assertTrue(browser.execute_script("return !document.getElementById('restart').hidden"))

    def test_keys_that_do_not_end_the_intro(self):
        cases = [
            # The key's code, and whether the intro takes it from the browser.
            ("Shift alone", (), Keys.SHIFT, [["ShiftLeft", False]]),
            ("Ctrl alone", (), Keys.CONTROL, [["ControlLeft", False]]),
            ("Alt alone", (), Keys.ALT, [["AltLeft", False]]),
            ("Ctrl+Up", (Keys.ARROW_UP,), Keys.CONTROL, [["ControlLeft", False], ["ArrowUp", True]]),
            ("Alt+Enter", (Keys.RETURN,), Keys.ALT, [["AltLeft", False], ["Enter", True]]),
            # The system's keys are left to it.
            ("Meta+A", ("a",), Keys.META, [["MetaLeft", False], ["KeyA", False]]),
            # The browser's own full screen key is left to it.
            ("F11", (Keys.F11,), None, [["F11", False]]),
        ]
        for name, keys, modifier, log in cases:
            with self.subTest(key=name):
                self.run_until_running()
                press(*keys, modifier=modifier)
                before = intro_data()[1]
                wait_for(lambda: intro_data()[1] > before + 50, f"iterations after {name}")
                self.assertEqual(intro_data()[0], "running")
                self.assertEqual(self.key_log(), log)
                if browser.execute_script("return document.fullscreenElement !== null"):
                    browser.execute_script("document.exitFullscreen()")

    def test_keys_end_a_held_picture(self):
        open_page("?start-at=100&speed=0")
        record_key_defaults()
        press(modifier=Keys.SHIFT)
        press(Keys.ARROW_UP, modifier=Keys.CONTROL)
        time.sleep(0.3)
        self.assertEqual(intro_data(), ["running", 100])
        press(Keys.F1)
        wait_for(lambda: intro_data()[0] == "ended", "the end after F1")
        self.assertEqual(intro_data()[1], 100)

    def test_after_the_end_a_click_or_a_key_starts_again(self):
        for name, restart in (("a click", lambda: ActionChains(browser).click().perform()),
                              ("a key", lambda: press(Keys.SPACE))):
            with self.subTest(by=name):
                self.run_until_running()
                press(Keys.ESCAPE)
                wait_for(lambda: intro_data()[0] == "ended", "the end")
                time.sleep(0.6)
                restart()
                wait_for(lambda: intro_data()[0] == "running", "the run again")
                self.assertLess(intro_data()[1], 250)
                self.assertTrue(browser.execute_script("return document.getElementById('restart').hidden"))


class FullscreenTest(BrowserTest):
    def fullscreen(self):
        return browser.execute_script("return document.fullscreenElement !== null")

    def test_a_double_click_the_button_and_alt_enter_toggle_full_screen(self):
        open_page()
        screen = browser.find_element(By.ID, "screen")
        toggles = [
            ("a double click", lambda: ActionChains(browser).double_click(screen).perform()),
            ("Alt+Enter", lambda: press(Keys.RETURN, modifier=Keys.ALT)),
            # The button shows while the pointer moves.
            ("the button", lambda: ActionChains(browser).move_to_element(screen).move_by_offset(5, 5)
             .click(browser.find_element(By.ID, "fullscreen")).perform()),
        ]
        for name, toggle in toggles:
            with self.subTest(by=name):
                was = self.fullscreen()
                toggle()
                wait_for(lambda: self.fullscreen() != was, f"full screen toggled by {name}")
                self.assertEqual(intro_data()[0], "running")
        if self.fullscreen():
            browser.execute_script("document.exitFullscreen()")


class PaceTest(BrowserTest):
    def test_the_default_pace_is_250_iterations_a_second(self):
        open_page()
        # Sampled in the page, after the page's own handler of each frame,
        # from the frames' own timestamps. Gaps longer than the catch-up cap
        # (a stalled machine, not the page) are left out of both counts.
        samples = browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const canvas = document.getElementById('intro');
            const samples = [];
            function sample(timestamp) {
                samples.push([timestamp, Number(canvas.dataset.iterations)]);
                if (timestamp - samples[0][0] < 4000)
                    requestAnimationFrame(sample);
                else
                    done(samples);
            }
            requestAnimationFrame(sample);
        """)
        seconds = 0.0
        iterations = 0
        for (t0, n0), (t1, n1) in zip(samples, samples[1:]):
            if t1 - t0 <= 50:
                seconds += (t1 - t0) / 1000
                iterations += n1 - n0
        # Wide enough for a loaded machine; the pace itself is the session's,
        # tested on a fake clock.
        self.assertGreater(seconds, 1.0, "too few frames in four seconds")
        rate = iterations / seconds
        self.assertGreater(rate, 200)
        self.assertLess(rate, 300)


    def test_after_a_stall_the_pace_goes_on_without_a_burst(self):
        # A page that got no frames for a while (a background tab, a busy
        # machine) catches up at most 50 ms worth, not the time it missed.
        # Read in the page, right after its first frame after the stall.
        open_page()
        wait_for(lambda: intro_data()[1] > 100, "iterations")
        before, after = browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const canvas = document.getElementById('intro');
            const before = Number(canvas.dataset.iterations);
            const until = performance.now() + 1500;
            while (performance.now() < until) {}
            requestAnimationFrame(() => done([before, Number(canvas.dataset.iterations)]));
        """)
        # 12 owed at once; without the cap it would be some 375.
        self.assertGreater(after, before)
        self.assertLessEqual(after - before, 12)


class ParameterTest(BrowserTest):
    def test_a_bad_parameter_gives_one_line_and_the_defaults(self):
        cases = [
            ("?speed=fast", "invalid speed 'fast'"),
            ("?start-at=-1", "invalid start-at '-1'"),
            ("?speed=0&frames=3", "unknown parameter 'frames'"),
        ]
        for query, line in cases:
            with self.subTest(query=query):
                open_page(query)
                message = browser.execute_script(
                    "const m = document.getElementById('message'); return [m.hidden, m.textContent];")
                self.assertEqual(message[0], False)
                self.assertIn(line, message[1])
                self.assertNotIn("\n", message[1])
                # The defaults: no batch, and the intro moves at its pace.
                wait_for(lambda: intro_data()[1] > 20, "iterations at the default pace")
                self.assertEqual(intro_data()[0], "running")

    def test_a_long_start_batch_shows_its_progress(self):
        browser.get(base_url + "?start-at=1000000000&speed=0")
        progress = "return (p => p ? [p.hidden, p.textContent] : [true, ''])(document.getElementById('progress'))"
        wait_for(lambda: not browser.execute_script(progress)[0], "the progress line")
        first = browser.execute_script(progress)[1]
        self.assertRegex(first, r"^Starting at iteration 1000000000: \d+%$")
        # It moves on while the batch runs.
        wait_for(lambda: browser.execute_script(progress)[1] != first, "progress")
        self.assertEqual(intro_data()[0], "running")
        browser.get("about:blank")

    def test_good_parameters_give_no_line(self):
        open_page("?speed=max&start-at=10")
        self.assertTrue(browser.execute_script("return document.getElementById('message').hidden"))
        self.assertTrue(browser.execute_script("return document.getElementById('not-served').hidden"))
        wait_for(lambda: intro_data()[1] > 1000, "iterations flat out")

    def test_opened_as_a_file_the_page_says_how_to_serve_it(self):
        browser.get("file://" + os.path.abspath(os.path.join(arguments.page, "index.html")))
        wait_for(lambda: browser.execute_script(
            "const note = document.getElementById('not-served');"
            "return note && !note.hidden && note.getBoundingClientRect().height > 0;"), "the note to serve the page")
        note = browser.execute_script("return document.getElementById('not-served').innerText")
        for words in ("must be served", "bash scripts/web", "http://127.0.0.1:8000/", "python3 -m http.server"):
            self.assertIn(words, note)
        # The browser's own errors about the module it could not fetch, and
        # no other.
        errors = [entry["message"] for entry in browser.get_log("browser") if entry.get("level") == "SEVERE"]
        self.assertTrue(errors)
        for error in errors:
            self.assertTrue("bbs-intro.wasm" in error or "Failed to fetch" in error, error)


def cdp_key(code, key, virtual_key):
    # Keys Selenium has no name for (Pause, Print Screen), as the keyboard sends them.
    for kind in ("rawKeyDown", "keyUp"):
        browser.execute_cdp_cmd("Input.dispatchKeyEvent",
                                {"type": kind, "code": code, "key": key, "windowsVirtualKeyCode": virtual_key})


def touch(x, y, held_seconds):
    # One finger down at (x, y) and up again `held_seconds` later by the
    # events' own timestamps, whatever the machine's pace.
    start = time.time()
    browser.execute_cdp_cmd("Input.dispatchTouchEvent",
                            {"type": "touchStart", "touchPoints": [{"x": x, "y": y}], "timestamp": start})
    browser.execute_cdp_cmd("Input.dispatchTouchEvent",
                            {"type": "touchEnd", "touchPoints": [], "timestamp": start + held_seconds})


def headless_picture(iterations, *options):
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "expected.png")
        subprocess.run([arguments.headless_intro, "--headless", "--iterations", str(iterations), *options,
                        "--screenshot", path], check=True, timeout=120)
        return png_pixels(path)


def play_shown():
    return browser.execute_script("return !document.getElementById('play').hidden")


class DesktopTest(BrowserTest):
    def test_pause_holds_until_the_next_key_which_goes_nowhere(self):
        open_page()
        wait_for(lambda: intro_data()[1] > 20, "iterations")
        cdp_key("Pause", "Pause", 19)
        wait_for(play_shown, "the play control after Pause")
        held = intro_data()[1]
        time.sleep(0.5)
        self.assertEqual(intro_data(), ["running", held])
        press("q")
        wait_for(lambda: intro_data()[1] > held + 20, "iterations after the key that lets the hold go")
        self.assertEqual(intro_data()[0], "running")
        self.assertFalse(play_shown())
        press("q")
        wait_for(lambda: intro_data()[0] == "ended", "the end after the next key")

    def test_print_screen_downloads_the_picture_at_four_to_three(self):
        open_page("?start-at=3000&speed=0")
        browser.execute_script(
            "window.downloads = [];"
            "HTMLAnchorElement.prototype.click = function () { window.downloads.push([this.download, this.href]); };")
        for code in ("PrintScreen", "PrintScreen"):
            cdp_key(code, code, 44)
        wait_for(lambda: browser.execute_script("return window.downloads.length") == 2, "two downloads")
        name, data = browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const [name, url] = window.downloads[0];
            fetch(url).then(r => r.blob()).then(blob => {
                const reader = new FileReader();
                reader.onload = () => done([name, reader.result]);
                reader.readAsDataURL(blob);
            });
        """)
        self.assertRegex(name, r"^bbs-intro-\d{8}-\d{6}\.png$")
        expected = headless_picture(3000, "--scale", "4:3")
        self.assertEqual(describe_difference(pixels_of_data_url(data), expected), "the same")
        self.assertEqual(intro_data(), ["running", 3000])

    def test_reduced_motion_starts_held_unless_the_address_gives_a_speed(self):
        browser.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            open_page()
            self.assertTrue(play_shown())
            time.sleep(0.5)
            self.assertEqual(intro_data(), ["running", 0])
            self.assertEqual(describe_difference(canvas_pixels(), headless_picture(0)), "the same")
            browser.find_element(By.ID, "play").click()
            wait_for(lambda: intro_data()[1] > 20, "iterations after play")
            self.assertFalse(play_shown())
            open_page("?speed=250")
            self.assertFalse(play_shown())
            wait_for(lambda: intro_data()[1] > 20, "iterations with speed= in the address")
        finally:
            browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_a_tap_ends_the_intro_and_starts_it_again_a_long_press_does_not(self):
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        try:
            open_page()
            wait_for(lambda: intro_data()[1] > 20, "iterations")
            touch(300, 300, 1.0)
            before = intro_data()[1]
            wait_for(lambda: intro_data()[1] > before + 20, "iterations after a long press")
            self.assertEqual(intro_data()[0], "running")
            touch(300, 300, 0.05)
            wait_for(lambda: intro_data()[0] == "ended", "the end after a tap")
            time.sleep(0.6)
            touch(300, 300, 0.05)
            wait_for(lambda: intro_data()[0] == "running", "the run again after a tap")
        finally:
            browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def test_filter_crt_dims_the_last_line_of_each_raster_line(self):
        # At 1400x1050 each raster line is three screen lines: two as the
        # sharp filter draws them, the third at 150/256 of its brightness.
        open_page("?filter=crt&start-at=3000&speed=0")
        raster, screen = both_canvases()
        expected = sharp_scaled(raster, 1400, 1050).astype(numpy.int64)
        expected[2::3] = expected[2::3] * 150 >> 8
        self.assertEqual(describe_difference(screen, expected.astype(numpy.uint8)), "the same")

    def test_embedded_in_a_frame_the_picture_alone_fits_it(self):
        # A board's home page, served from another origin, with the intro in a frame.
        home = tempfile.TemporaryDirectory(prefix="bbs-intro-home-")
        with open(os.path.join(home.name, "index.html"), "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><html><head><link rel='icon' href='data:,'></head><body style='margin:0'><h1>The Rusty Modem</h1>"
                    f"<iframe id='frame' src='{base_url}?embed=1' width='480' height='300' style='border:0'>"
                    "</iframe></body></html>")
        home_server = serve_page.make_server(home.name, 0, quiet=True)
        threading.Thread(target=home_server.serve_forever, daemon=True).start()
        browser.get(f"http://127.0.0.1:{home_server.server_address[1]}/")
        browser.switch_to.frame("frame")
        try:
            wait_for(lambda: browser.execute_script(
                "return performance.getEntriesByName('first-picture').length > 0"), "the first picture")
            shown = browser.execute_script("""
                const visible = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
                const r = document.getElementById('screen').getBoundingClientRect();
                return [visible('fullscreen'), visible('message'), visible('restart'),
                        [r.left, r.top, r.width, r.height]];""")
            self.assertEqual(shown[:3], [False, False, False])
            self.assertEqual([round(v) for v in shown[3]], [40, 0, 400, 300])
            # Alt+Enter and a double click make no full screen of it.
            press(Keys.RETURN, modifier=Keys.ALT)
            ActionChains(browser).double_click(browser.find_element(By.ID, "screen")).perform()
            time.sleep(0.3)
            self.assertFalse(browser.execute_script("return document.fullscreenElement !== null"))
            self.assertEqual(intro_data()[0], "running")
        finally:
            browser.switch_to.default_content()
            home_server.shutdown()
            home_server.server_close()
            home.cleanup()


def take_screenshot(path, query, size):
    global browser
    width, height = size
    start_server(arguments.page)
    browser = start_browser(width, height)
    try:
        open_page(query)
        time.sleep(0.3)
        browser.save_screenshot(path)
    finally:
        tearDownModule()


def main():
    global arguments
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, help="the web build's page folder")
    parser.add_argument("--headless-intro", help="the native bbs-intro, for the reference pictures")
    parser.add_argument("--screenshot", help="write a screenshot of the page instead of testing")
    parser.add_argument("--query", default="", help="the address's query for the screenshot")
    parser.add_argument("--size", default="1400x1100", help="the viewport for the screenshot")
    arguments, rest = parser.parse_known_args()
    if arguments.screenshot:
        take_screenshot(arguments.screenshot, arguments.query, [int(v) for v in arguments.size.split("x")])
        return 0
    if not arguments.headless_intro:
        parser.error("--headless-intro is needed for the tests")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    sys.exit(main())
