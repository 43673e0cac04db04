#!/usr/bin/env python3
"""Screenshot checks for the hostile-environment tests, standard library only.

  hostile_png.py valid FILE            a 640x350 palette PNG that decodes
  hostile_png.py same A B              the same pixels
  hostile_png.py differ A B            not the same pixels
  hostile_png.py early-end EARLY SETUP EARLY is the set-up picture SETUP with
                                       the first star pair erased: 1 to 4
                                       pixels differ (the pair and the
                                       positions an edge test erased), and
                                       each is black in EARLY and lit in SETUP
  hostile_png.py console COMMAND...    runs COMMAND with a pseudo-terminal
                                       as standard input (the console) and
                                       exits with its status

Exits 0 when the check holds, 1 with a one-line reason when not.
"""
import os
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 640, 350


class BadPicture(Exception):
    pass


def decode(path):
    """The picture as (palette, rows of RGB triples)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise BadPicture(f"{path}: {error.strerror}")
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise BadPicture(f"{path}: not a PNG")
    position, header, palette, compressed, ended = 8, None, None, b"", False
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc = data[position + 8 + length:position + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise BadPicture(f"{path}: truncated or corrupt {kind!r} chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            ended = True
            break
        position += 12 + length
    if not header or not ended:
        raise BadPicture(f"{path}: no IHDR or IEND")
    width, height, depth, colour_type, _, _, interlace = header
    if (width, height) != (WIDTH, HEIGHT):
        raise BadPicture(f"{path}: {width}x{height}, not {WIDTH}x{HEIGHT}")
    if colour_type != 3 or depth not in (1, 2, 4, 8) or interlace != 0 or not palette:
        raise BadPicture(f"{path}: not a non-interlaced palette image")
    try:
        raw = zlib.decompress(compressed)
    except zlib.error as error:
        raise BadPicture(f"{path}: {error}")
    stride = (width * depth + 7) // 8
    if len(raw) != height * (stride + 1):
        raise BadPicture(f"{path}: image data of the wrong size")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 1] if i else 0
            up, corner = previous[i], previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
            elif kind != 0:
                raise BadPicture(f"{path}: unknown filter {kind}")
        per_byte, mask = 8 // depth, (1 << depth) - 1
        indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask for x in range(width)]
        if max(indices) >= len(palette):
            raise BadPicture(f"{path}: a pixel outside the palette")
        rows.append([palette[i] for i in indices])
        previous = line
    return rows


def differences(a, b):
    return [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if a[y][x] != b[y][x]]


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "console" and len(argv) > 2:
        # The command's standard input is a pseudo-terminal: the console.
        leader, follower = os.openpty()
        status = subprocess.run(argv[2:], stdin=follower).returncode
        os.close(follower)
        os.close(leader)
        return status
    try:
        if command == "valid" and len(argv) == 3:
            decode(argv[2])
            return 0
        if command in ("same", "differ", "early-end") and len(argv) == 4:
            a, b = decode(argv[2]), decode(argv[3])
            changed = differences(a, b)
            if command == "same" and changed:
                raise BadPicture(f"{argv[2]} and {argv[3]} differ in {len(changed)} pixels")
            if command == "differ" and not changed:
                raise BadPicture(f"{argv[2]} and {argv[3]} are the same picture")
            if command == "early-end":
                if not 1 <= len(changed) <= 4:
                    raise BadPicture(f"{argv[2]} differs from {argv[3]} in {len(changed)} pixels, not 1 to 4")
                for x, y in changed:
                    if a[y][x] != (0, 0, 0) or b[y][x] == (0, 0, 0):
                        raise BadPicture(f"pixel ({x}, {y}) was not erased from a lit star: {b[y][x]} -> {a[y][x]}")
            return 0
    except BadPicture as error:
        print(f"hostile_png: {error}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
