#!/usr/bin/python3
"""The data behind the terminal's cell rule (hosts/terminal_picture/terminal_renderer.h).

Prints how far apart the 256 glyphs of display/font_8x8.cpp are, and how the
letters of the first credit line wear in real runs: for headless screenshots
after 2,500 to 250,000 iterations, how many of its letters each candidate
rule shows as themselves and how many as another glyph.

    /usr/bin/python3 tools/cell_rule_data.py build/default/bbs-intro
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE_1 = b"AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo"


def font_bits():
    source = open(os.path.join(ROOT, "display", "font_8x8.cpp")).read()
    rows = re.findall(r"\{\{(0x[0-9A-F]{2}(?:, 0x[0-9A-F]{2}){7})\}\}", source)
    font = np.array([[int(v, 16) for v in r.split(", ")] for r in rows], dtype=np.uint8)
    return np.unpackbits(font, axis=1).reshape(256, 64).astype(bool)


def nearest(bits, keys, cell):
    flat = cell.reshape(64)
    lit = flat != 0
    if not lit.any():
        return None
    distances = np.min([(bits & ~(flat == k)).sum(1) + (~bits & lit).sum(1) for k in set(flat[lit].tolist())], axis=0)
    order = np.argsort(distances, kind="stable")
    best = order[0]
    second = min(distances[x] for x in order[1:64] if keys[x] != keys[best])
    return best, int(distances[best]), int(second)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "default", "bbs-intro")
    bits = font_bits()
    keys = [bits[c].tobytes() for c in range(256)]
    distinct = sorted(set(keys))
    table = np.array([np.frombuffer(k, dtype=bool) for k in distinct])
    apart = (table[:, None, :] != table[None, :, :]).sum(2)
    np.fill_diagonal(apart, 999)
    print("distinct bitmaps:", len(distinct))
    print("nearest-neighbour distance, how many bitmaps:", dict(enumerate(np.bincount(apart.min(1))[:16].tolist())))

    rules = {
        "strictly nearest": lambda g, d1, d2: True,
        "and at most 1/2 of its pixels": lambda g, d1, d2: 2 * d1 <= bits[g].sum(),
        "and at most 1/3 of its pixels": lambda g, d1, d2: 3 * d1 <= bits[g].sum(),
        "and at most 1/4 of its pixels": lambda g, d1, d2: 4 * d1 <= bits[g].sum(),
        "and at most 8 pixels": lambda g, d1, d2: d1 <= 8,
        "and at most 5 pixels": lambda g, d1, d2: d1 <= 5,
    }
    counts = {name: [0, 0, 0] for name in rules}
    with tempfile.TemporaryDirectory() as directory:
        for n in range(2500, 250001, 2500):
            path = os.path.join(directory, "run.png")
            subprocess.run([binary, "--headless", "--iterations", str(n), "--screenshot", path], check=True)
            raster = np.array(Image.open(path))
            for j, letter in enumerate(LINE_1):
                if letter == 32:
                    continue
                found = nearest(bits, keys, raster[312:320, (14 + j) * 8 : (15 + j) * 8])
                if found is None or found[2] <= found[1] or bits[found[0]].sum() == 0:
                    continue
                for name, rule in rules.items():
                    if rule(*found):
                        right = keys[found[0]] == keys[letter]
                        counts[name][0 if right else 1] += 1
                        counts[name][2] += right and n == 15000
    nearest_itself = counts["strictly nearest"][0]
    print("first credit line, 36 letters x 100 runs: shown as itself / as another glyph / itself at 15,000 /")
    print("  nearest to itself but not shown")
    for name, (right, wrong, minute) in counts.items():
        print(f"  {name:32} {right:5} {wrong:5} {minute:3} {nearest_itself - right:5}")


if __name__ == "__main__":
    main()
