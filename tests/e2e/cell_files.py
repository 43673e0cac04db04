#!/usr/bin/python3
"""The cell picture's files as their readers show them.

- The animated ANSI (.ans recorded), sent at 2400, 9600 and 38400 bits per
  second (pv -L) into a tmux pane through a code page 437 converter, ends on
  the cells that the .ans still of the same run shows there; the 80x25 one
  on those of the 80x25 still. The play time is printed, not judged (the
  byte budget is a unit test's matter).
- asciinema plays the .cast in a tmux pane to the cells of the .txt still;
  `asciinema cat` gives the events' data back; two runs write the same bytes.
- ansilove draws the XBIN: every cell the raster shows as one glyph in one
  colour is, in ansilove's picture, that cell of the PNG screenshot, pixel
  for pixel.
- ansilove draws the 80x25 .ans as 25 rows, which are rows 19 to 43 of the
  full .ans.
- The SAUCE record of every file, read here field by field.

Usage: cell_files.py BINARY
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

binary = sys.argv[1]
work = tempfile.mkdtemp()
socket = f"bbs-cells-{os.getpid()}"
failures = []


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def tmux(*arguments, check=True):
    return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", *arguments], check=check,
                          capture_output=True, text=True).stdout


def run(*arguments):
    result = subprocess.run([binary, "--headless", *arguments], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(arguments)}: status {result.returncode}: {result.stderr}")
    return result


def path(name):
    return os.path.join(work, name)


def read(name):
    with open(path(name), "rb") as file:
        return file.read()


# --- SAUCE, read as its description gives it --------------------------------

def sauce_of(data):
    """The record's fields, and the file's contents before the 0x1A."""
    if len(data) < 129 or data[-128:-121] != b"SAUCE00":
        return None, data
    fields = struct.unpack("<5s2s35s20s20s8sIBBHHHHBB22s", data[-128:])
    names = ("id", "version", "title", "author", "group", "date", "file_size", "data_type", "file_type",
             "tinfo1", "tinfo2", "tinfo3", "tinfo4", "comments", "flags", "font")
    record = dict(zip(names, fields))
    if data[-129] != 0x1A:
        fail("no end-of-file byte before the SAUCE record")
    return record, data[:-129]


def check_sauce(name, expected, text=True):
    record, contents = sauce_of(read(name))
    if record is None:
        fail(f"{name}: no SAUCE record")
        return
    expected = dict(expected, file_size=len(contents))
    for field, value in expected.items():
        if record[field] != value:
            fail(f"{name}: SAUCE {field} is {record[field]!r}, expected {value!r}")
    if text and b"\x1a" in contents:
        fail(f"{name}: an early end-of-file byte")


def padded(text, width, pad=b" "):
    return text.encode("cp437").ljust(width, pad)


# --- tmux panes and their cells ---------------------------------------------

def cp437_converter():
    """luit where it converts code page 437, otherwise the same conversion in
    Python (the luit of some x11-utils releases falls back to ISO 8859-1)."""
    probe = subprocess.run(["script", "-qc", "luit -encoding 'CP 437' -- printf '\\263'", "/dev/null"],
                           capture_output=True, env=dict(os.environ, LANG="C.UTF-8"))
    if "\u2502".encode() in probe.stdout:
        print("code page 437 through luit")
        return lambda command: f"luit -encoding 'CP 437' -- {command}"
    print("code page 437 through Python's codec (luit here does not know it)")
    filter_path = path("cp437.py")
    with open(filter_path, "w") as file:
        file.write("import os, sys\n"
                   "while True:\n"
                   "    chunk = os.read(0, 256)\n"
                   "    if not chunk:\n"
                   "        break\n"
                   "    os.write(1, chunk.decode('cp437').encode())\n")
    return lambda command: f"{command} | /usr/bin/python3 {filter_path}"


SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def pane_cells(target, rows):
    """The pane's top `rows` lines as (character, colour) cells; a blank cell
    has no colour."""
    text = tmux("capture-pane", "-p", "-e", "-N", "-S", "0", "-E", str(rows - 1), "-t", target)
    grid = []
    # The capture selects attributes only where they change, across lines too.
    colour = ()
    for line in text.split("\n")[:rows]:
        cells = []
        at = 0
        while at < len(line):
            match = SGR.match(line, at)
            if match:
                parameters = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))] or [0]
                state = dict(colour) if colour else {}
                i = 0
                while i < len(parameters):
                    p = parameters[i]
                    if p == 0:
                        state = {}
                    elif p == 1:
                        state["bold"] = True
                    elif p == 22:
                        state.pop("bold", None)
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        state["fg"] = p
                    elif p == 39:
                        state.pop("fg", None)
                    elif p == 38 and i + 1 < len(parameters) and parameters[i + 1] == 2:
                        state["fg"] = tuple(parameters[i + 2:i + 5])
                        i += 4
                    elif p == 38 and i + 1 < len(parameters) and parameters[i + 1] == 5:
                        state["fg"] = ("indexed", parameters[i + 2])
                        i += 2
                    elif p == 48 and i + 1 < len(parameters) and parameters[i + 1] == 2:
                        state["bg"] = tuple(parameters[i + 2:i + 5])
                        i += 4
                    elif 41 <= p <= 47:
                        state["bg"] = p
                    elif p in (40, 49):
                        # Black or the default, which is black here: the
                        # still leaves the background as it is, the
                        # animation sets it black.
                        state.pop("bg", None)
                    i += 1
                colour = tuple(sorted(state.items()))
                at = match.end()
                continue
            character = line[at]
            cells.append((character, None if character == " " else colour))
            at += 1
        cells += [(" ", None)] * (80 - len(cells))
        grid.append(cells[:80])
    grid += [[(" ", None)] * 80] * (rows - len(grid))
    return grid


def compare_cells(what, shown, expected):
    differing = [(r, c) for r in range(len(expected)) for c in range(80) if shown[r][c] != expected[r][c]]
    if differing:
        r, c = differing[0]
        fail(f"{what}: {len(differing)} cells differ, first at row {r + 1} column {c + 1}: "
             f"{shown[r][c]!r} instead of {expected[r][c]!r}")


def start_window(name, columns, rows, command):
    environment = f"env -i PATH=/usr/bin:/bin HOME={work} TERM=screen LANG=C.UTF-8"
    if name == "first":
        tmux("-u", "new-session", "-d", "-x", str(columns), "-y", str(rows), "-s", "cells", "-n", name,
             f"{environment} sh -c '{command}; touch {path(name + '.done')}; exec sleep 3600'")
    else:
        tmux("new-window", "-d", "-t", "cells:", "-n", name,
             f"{environment} sh -c '{command}; touch {path(name + '.done')}; exec sleep 3600'")
        tmux("resize-window", "-t", f"cells:{name}", "-x", str(columns), "-y", str(rows), check=False)


def wait_for(names, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if all(os.path.exists(path(name + ".done")) for name in names):
            return True
        time.sleep(0.2)
    return False


def up_to_end_of_file(name):
    data = read(name)
    with open(path(name + ".play"), "wb") as file:
        file.write(data[:data.index(b"\x1a")])
    return path(name + ".play")


# The only sequences an ANSI-BBS terminal is sent: cursor position, SGR 0, 1,
# 30..37 and 40, erase in display, cursor hidden and shown, the speed
# sequence.
ALLOWED = re.compile(rb"\x1b\[(?:[0-9]*(?:;[0-9]*)?H|[0-9;]*m|2J|\?25[hl]|0;[0-9]+\*r)")


def check_sequences(name, data):
    at = 0
    while True:
        at = data.find(b"\x1b", at)
        if at < 0:
            return
        match = ALLOWED.match(data, at)
        if not match:
            fail(f"{name}: a sequence outside the ANSI-BBS set at byte {at}: {data[at:at + 12]!r}")
            return
        for parameter in re.findall(rb"[0-9]+", match.group(0)) if match.group(0).endswith(b"m") else []:
            if not (parameter in (b"0", b"1", b"40") or 30 <= int(parameter) <= 37):
                fail(f"{name}: SGR {parameter!r} at byte {at}")
                return
        at = match.end()


try:
    through_cp437 = cp437_converter()

    # --- animated ANSI at three line speeds, and 80x25 ----------------------
    iterations = "3750"  # fifteen seconds of the run
    plays = [("b2400", 2400, 43), ("b9600", 9600, 43), ("b38400", 38400, 43), ("r25", 38400, 25)]
    sauce_options = ["--sauce-title", "Zebo's intro", "--sauce-author", "ZeBo", "--sauce-group", "FaRoLiX-TeAMZ",
                     "--sauce-date", "19940215"]
    run("--iterations", iterations, "--screenshot", path("still.ans"), *sauce_options)
    run("--iterations", iterations, "--screenshot", path("still25.ans"), "--rows", "25")
    for name, baud, rows in plays:
        run("--iterations", iterations, "--record", path(name + ".ans"), "--baud", str(baud), "--rows", str(rows),
            *sauce_options)
        check_sequences(name + ".ans", read(name + ".ans")[:read(name + ".ans").index(b"\x1a")])
    start_window("first", 80, 44, through_cp437(f"cat {up_to_end_of_file('still.ans')}"))
    start_window("still25", 80, 26, through_cp437(f"cat {up_to_end_of_file('still25.ans')}"))
    started = time.time()
    for name, baud, rows in plays:
        start_window(name, 80, rows + 1,
                     through_cp437(f"pv -q -L {baud // 10} {up_to_end_of_file(name + '.ans')}"))
    # Fifteen seconds of play; the deadline is only there so that a hung pipe
    # ends.
    if not wait_for(["first", "still25"] + [name for name, _, _ in plays], 240):
        fail("the plays did not end within four minutes")
    finished = {name: os.path.getmtime(path(name + ".done")) for name, _, _ in plays
                if os.path.exists(path(name + ".done"))}
    time.sleep(0.5)
    expected = {43: pane_cells("cells:first", 43), 25: pane_cells("cells:still25", 25)}
    if sum(1 for row in expected[43] for cell in row if cell[0] != " ") < 100:
        fail("the still shows almost nothing")
    for name, baud, rows in plays:
        # The animation leaves the last cell of its last row alone (writing
        # it scrolls many ANSI-BBS terminals).
        shown = pane_cells(f"cells:{name}", rows)
        wanted = [list(row) for row in expected[rows]]
        shown[-1][-1] = wanted[-1][-1] = None
        compare_cells(f"{name}: the animation's last picture", shown, wanted)
        if name in finished:
            print(f"{name}: {len(read(name + '.ans.play'))} bytes played in about "
                  f"{finished[name] - started:.1f} s at {baud} bit/s (the run: 15.0 s)")
    tmux("kill-server", check=False)

    # --- asciicast -----------------------------------------------------------
    run("--iterations", "1000", "--record", path("a.cast"), "--screenshot", path("a.txt"))
    run("--iterations", "1000", "--record", path("b.cast"))
    if read("a.cast") != read("b.cast"):
        fail("two runs write different asciicasts")
    lines = read("a.cast").decode().splitlines()
    header = json.loads(lines[0])
    events = [json.loads(line) for line in lines[1:]]
    for key, value in (("version", 2), ("width", 80), ("height", 44)):
        if header.get(key) != value:
            fail(f"cast header {key} is {header.get(key)!r}")
    if "timestamp" in header:
        fail("the cast has a timestamp")
    palette = header.get("theme", {}).get("palette", "").split(":")
    if len(palette) != 16 or palette[1] != "#aa0000" or palette[6] != "#00aaaa" or palette[11] != "#ffff55":
        fail(f"the theme's palette is not the EGA's in the ANSI order: {palette}")
    times = [event[0] for event in events]
    if times != sorted(times) or abs(times[-1] - 4.0) > 1e-9:
        fail(f"event times run from {times[0]} to {times[-1]}, not to the run's 4 seconds")
    # asciinema cat reads keys from the terminal: it runs under script.
    subprocess.run(["script", "-qc", f"asciinema cat {path('a.cast')} > {path('cat.out')}", "/dev/null"],
                   capture_output=True)
    cat = read("cat.out")
    if cat != "".join(event[2] for event in events).encode():
        fail("asciinema cat does not give the events' data back")
    environment = f"env -i PATH=/usr/bin:/bin HOME={work} TERM=screen LANG=C.UTF-8"
    tmux("-u", "new-session", "-d", "-x", "80", "-y", "45", "-s", "cells", "-n", "first",
         f"{environment} sh -c 'cat {path('a.txt')}; touch {path('text.done')}; exec sleep 3600'")
    tmux("new-window", "-d", "-t", "cells:", "-n", "cast",
         f"{environment} sh -c 'asciinema play {path('a.cast')}; touch {path('cast.done')}; exec sleep 3600'")
    tmux("resize-window", "-t", "cells:cast", "-x", "80", "-y", "45", check=False)
    if not wait_for(["text", "cast"], 120):
        fail("asciinema play did not end within two minutes")
    time.sleep(0.5)
    compare_cells("asciinema play's last picture", pane_cells("cells:cast", 44), pane_cells("cells:first", 44))
    tmux("kill-server", check=False)

    # --- XBIN in ansilove ----------------------------------------------------
    run("--iterations", iterations, "--screenshot", path("s.xb"), *sauce_options)
    run("--iterations", iterations, "--screenshot", path("s.png"))
    subprocess.run(["ansilove", "-o", path("xb.png"), path("s.xb")], check=True, capture_output=True)
    xb = read("s.xb")
    if xb[:5] != b"XBIN\x1a" or struct.unpack("<HHBB", xb[5:11]) != (80, 43, 8, 3):
        fail(f"XBIN header {xb[:11]!r}")
    font = xb[11 + 48:11 + 48 + 256 * 8]
    glyphs = {bytes(font[i * 8:i * 8 + 8]) for i in range(256)}
    raster_image = Image.open(path("s.png"))
    raster = numpy.array(raster_image.convert("RGB"))
    indices = numpy.array(raster_image) if raster_image.mode == "P" else None
    drawn = numpy.array(Image.open(path("xb.png")).convert("RGB"))
    if drawn.shape[:2] != (344, 640):
        fail(f"ansilove's XBIN picture is {drawn.shape[1]}x{drawn.shape[0]}, not 640x344")
    else:
        checked = 0
        for row in range(43):
            for column in range(80):
                cell = raster[row * 8:row * 8 + 8, column * 8:column * 8 + 8]
                lit = cell.any(axis=2)
                colours = {tuple(pixel) for pixel in cell[lit]}
                bitmap = bytes(int("".join("1" if v else "0" for v in line), 2) for line in lit)
                if len(colours) > 1 or bitmap not in glyphs:
                    continue
                checked += 1
                shown = drawn[row * 8:row * 8 + 8, column * 8:column * 8 + 8]
                if not numpy.array_equal(shown, cell):
                    fail(f"XBIN cell at row {row + 1} column {column + 1} differs in ansilove's picture")
                    break
        if checked < 3000:
            fail(f"only {checked} cells read as one glyph in one colour")
        print(f"XBIN: {checked} cells compared pixel for pixel")

    # --- the 80x25 .ans in ansilove ------------------------------------------
    subprocess.run(["ansilove", "-o", path("full.png"), path("still.ans")], check=True, capture_output=True)
    subprocess.run(["ansilove", "-o", path("window.png"), path("still25.ans")], check=True, capture_output=True)
    full = numpy.array(Image.open(path("full.png")).convert("RGB"))
    window = numpy.array(Image.open(path("window.png")).convert("RGB"))
    cell_height = full.shape[0] // 43
    if full.shape[0] != 43 * cell_height or window.shape[0] != 25 * cell_height:
        fail(f"ansilove draws {full.shape[0]} and {window.shape[0]} pixel rows, not 43 and 25 rows of cells")
    elif not numpy.array_equal(window, full[18 * cell_height:]):
        fail("the 80x25 .ans is not rows 19 to 43 of the full one")
    else:
        for row, what in ((3, "the banner"), (21, "the first credit line"), (24, "the second credit line")):
            if not window[row * cell_height:(row + 1) * cell_height].any():
                fail(f"{what} is not in row {row + 1} of the 80x25 .ans")

    # --- SAUCE of every file ---------------------------------------------------
    given = dict(title=padded("Zebo's intro", 35), author=padded("ZeBo", 20), group=padded("FaRoLiX-TeAMZ", 20),
                 date=b"19940215", id=b"SAUCE", version=b"00", comments=0)
    check_sauce("still.ans", dict(given, data_type=1, file_type=1, tinfo1=80, tinfo2=43, flags=0x0A,
                                  font=b"IBM EGA43".ljust(22, b"\0")))
    check_sauce("still25.ans", dict(title=padded("bbs-intro, 3750 iterations", 35), author=b" " * 20,
                                    group=b" " * 20, date=b" " * 8, data_type=1, file_type=1, tinfo1=80, tinfo2=25))
    for name, _, rows in plays:
        check_sauce(name + ".ans", dict(given, data_type=1, file_type=2, tinfo1=80, tinfo2=rows, flags=0x0A))
    check_sauce("s.xb", dict(given, data_type=6, file_type=0, tinfo1=80, tinfo2=43, flags=0, font=b"\0" * 22),
                text=False)
finally:
    tmux("kill-server", check=False)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("cell files: all checks passed")
