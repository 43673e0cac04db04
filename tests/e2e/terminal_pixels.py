#!/usr/bin/python3
"""The intro's picture in a screenshot of a terminal, against the raster.

    terminal_pixels.py find SCREEN.png BACKGROUND
        Finds the picture: the bounding box of what is not the terminal's
        BACKGROUND (#rrggbb). It must be 4:3 and at least 640 wide. Prints
        "x y width height".
    terminal_pixels.py compare SCREEN.png BACKGROUND RASTER.png SCALING
        Scales the picture back to 640x350 by sampling the centre of each
        raster pixel's place and compares it with the raster (a headless
        screenshot). SCALING nearest (sixel): every sample is its raster
        pixel's colour. SCALING sharp (kitty): along an axis scaled by a whole
        factor the same; along one smoothed, a sample lies within the colours
        of the raster pixel and its neighbours on that axis, and nearly all
        samples are exact. Colours may be 3 levels off (sixel colours are
        percentages).
"""
import sys

import numpy as np
from PIL import Image

TOLERANCE = 3


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def find(screen, background):
    colour = np.array([int(background[i : i + 2], 16) for i in (1, 3, 5)])
    other = np.abs(screen - colour).max(axis=2) > 8
    rows = np.flatnonzero(other.any(axis=1))
    columns = np.flatnonzero(other.any(axis=0))
    if len(rows) == 0:
        return None
    x, y = columns[0], rows[0]
    width, height = columns[-1] - x + 1, rows[-1] - y + 1
    if width < 640 or abs(width * 3 - height * 4) > 4:
        return None
    picture = screen[y : y + height, x : x + width]
    # Something besides black: text and stars.
    if (picture.max(axis=2) > 40).sum() < 200:
        return None
    return x, y, width, height


def main():
    mode, screen_path, background = sys.argv[1:4]
    screen = load(screen_path)
    box = find(screen, background)
    if box is None:
        print("no 4:3 picture found in " + screen_path, file=sys.stderr)
        return 1
    x0, y0, width, height = box
    if mode == "find":
        print(x0, y0, width, height)
        return 0
    raster = load(sys.argv[4])
    scaling = sys.argv[5]
    columns = ((np.arange(640) + 0.5) * width / 640).astype(int)
    rows = ((np.arange(350) + 0.5) * height / 350).astype(int)
    sampled = screen[y0 + rows][:, x0 + columns]
    exact = np.abs(sampled - raster).max(axis=2) <= TOLERANCE
    if scaling == "nearest":
        wrong = int((~exact).sum())
        print(f"{width}x{height} at {x0},{y0}: {wrong} of 224000 samples differ")
        return 1 if wrong else 0
    smooth_across = width % 640 != 0
    smooth_down = height % 350 != 0
    low = raster.copy()
    high = raster.copy()
    for axis, smooth in ((1, smooth_across), (0, smooth_down)):
        if not smooth:
            continue
        for shift in (-1, 1):
            neighbour = np.roll(raster, shift, axis=axis)
            low = np.minimum(low, neighbour)
            high = np.maximum(high, neighbour)
    inside = ((sampled >= low - TOLERANCE) & (sampled <= high + TOLERANCE)).all(axis=2)
    outside = int((~inside).sum())
    share = exact.mean()
    print(f"{width}x{height} at {x0},{y0}: {outside} samples outside the smoothing, {share:.4f} exact")
    return 1 if outside or share < 0.9 else 0


if __name__ == "__main__":
    sys.exit(main())
