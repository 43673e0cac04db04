#!/usr/bin/env python3
"""Extract the 8x8 character set from a PC video BIOS image as C++ source.

The BIOS keeps its 8x8 font as one 2,048-byte table: 256 glyphs of 8 bytes,
the top pixel row first, the leftmost pixel in the most significant bit. The
table is located by the glyph of "A" (code 0x41), which sits 0x41 * 8 bytes
into it; the find must be unique, and glyph 0x00 (blank) and glyph 0xDB (full
block) must look as expected, otherwise nothing is written.

Usage:
    python3 tools/generate_font_8x8.py [BIOS_IMAGE] [-o OUTPUT]

BIOS_IMAGE defaults to Debian's standard VGA BIOS, /usr/share/vgabios/vgabios.bin
(package "vgabios"); OUTPUT defaults to display/font_8x8.cpp in this tree.
The package name and version written into the output are asked of dpkg.
"""

import argparse
import os
import subprocess
import sys

DEFAULT_BIOS = "/usr/share/vgabios/vgabios.bin"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "display", "font_8x8.cpp")

GLYPH_BYTES = 8
GLYPH_COUNT = 256
TABLE_BYTES = GLYPH_BYTES * GLYPH_COUNT
GLYPH_A = bytes([0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00])
CODE_A = 0x41


def find_table(image):
    """Return the offset of the 8x8 font table, or raise ValueError."""
    candidates = []
    pos = image.find(GLYPH_A)
    while pos >= 0:
        start = pos - CODE_A * GLYPH_BYTES
        if start >= 0 and start + TABLE_BYTES <= len(image):
            table = image[start:start + TABLE_BYTES]
            blank = table[0x00 * GLYPH_BYTES:0x01 * GLYPH_BYTES]
            block = table[0xDB * GLYPH_BYTES:0xDC * GLYPH_BYTES]
            if blank == bytes(GLYPH_BYTES) and block == b"\xff" * GLYPH_BYTES:
                candidates.append(start)
        pos = image.find(GLYPH_A, pos + 1)
    if len(candidates) != 1:
        raise ValueError(
            "expected exactly one 8x8 font table, found %d (at %s)"
            % (len(candidates), ", ".join("0x%X" % c for c in candidates) or "-"))
    return candidates[0]


def owning_package(path):
    """Return (name, version) of the Debian package that ships path."""
    owner = subprocess.run(["dpkg-query", "-S", path], check=True,
                           capture_output=True, text=True).stdout
    # "vgabios: /usr/share/vgabios/vgabios.bin"
    name = owner.splitlines()[0].split(":", 1)[0].strip()
    listing = subprocess.run(["dpkg-query", "-W", name], check=True,
                             capture_output=True, text=True).stdout
    # "vgabios\t0.8a+ds-2"
    version = listing.split()[1]
    return name, version


def glyph_comment(code):
    if 0x20 <= code <= 0x7E:
        return "0x%02X '%s'" % (code, chr(code))
    return "0x%02X" % code


def render(table, bios_path, offset, package, command):
    name, version = package
    lines = [
        "// GENERATED FILE - do not edit.",
        "//",
        "// The 8x8 character set (code page 437) of the PC video BIOS, copied from",
        "// %s (standard VGA BIOS image) of the Debian package" % bios_path,
        "// %s %s, table at file offset 0x%X." % (name, version, offset),
        "// Regenerate with:",
        "//   %s" % command,
        "",
        "// One glyph a line; the formatter leaves the table as it is.",
        "// clang-format off",
        '#include "display/font_8x8.h"',
        "",
        "namespace display {",
        "",
        "const std::array<Glyph, 256> font_8x8 = {{",
    ]
    for code in range(GLYPH_COUNT):
        glyph = table[code * GLYPH_BYTES:(code + 1) * GLYPH_BYTES]
        body = ", ".join("0x%02X" % b for b in glyph)
        lines.append("    {{%s}},  // %s" % (body, glyph_comment(code)))
    lines += [
        "}};",
        "",
        "}  // namespace display",
        "// clang-format on",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bios", nargs="?", default=DEFAULT_BIOS,
                        help="video BIOS image (default: %(default)s)")
    parser.add_argument("-o", "--output", default=DEFAULT_OUTPUT,
                        help="C++ source to write (default: display/font_8x8.cpp)")
    args = parser.parse_args()

    with open(args.bios, "rb") as f:
        image = f.read()
    try:
        offset = find_table(image)
    except ValueError as e:
        sys.exit("%s: %s" % (args.bios, e))
    table = image[offset:offset + TABLE_BYTES]
    package = owning_package(args.bios)

    command = "python3 tools/generate_font_8x8.py"
    if args.bios != DEFAULT_BIOS:
        command += " " + args.bios
    if os.path.abspath(args.output) != DEFAULT_OUTPUT:
        command += " -o " + args.output

    with open(args.output, "w", newline="\n") as f:
        f.write(render(table, args.bios, offset, package, command))


if __name__ == "__main__":
    main()
