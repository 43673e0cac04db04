#!/usr/bin/env python3
"""Extract the 8x8 character set from a PC video BIOS image as C++ source.

The BIOS keeps its 8x8 font as one 2,048-byte table: 256 glyphs of 8 bytes,
the top pixel row first, the leftmost pixel in the most significant bit. The
table is located by the glyph of "A" (code 0x41), which sits 0x41 * 8 bytes
into it; the find must be unique, and glyph 0x00 (blank) and glyph 0xDB (full
block) must look as expected, otherwise nothing is written.

Usage:
    python3 tools/generate_font_8x8.py [BIOS_IMAGE] [-o OUTPUT] [--check]

BIOS_IMAGE defaults to Debian's standard VGA BIOS, /usr/share/vgabios/vgabios.bin
(package "vgabios"); OUTPUT defaults to display/font_8x8.cpp in this tree.
With --check nothing is written: the exit status is 0 when OUTPUT is what
the generator would write, 1 otherwise.
The package name and version written into the output are asked of dpkg, and
the terms and the origin of the font are read from the package's own
documentation: its copyright file (/usr/share/doc/PACKAGE/copyright) and the
acknowledgement in its README, which names where the BIOS's fonts come from.
Nothing is written if either cannot be found.
"""

import argparse
import gzip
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


def copyright_terms(name):
    """Return (upstream name, source, licence) from the package's copyright file.

    The file is in the machine-readable format; the licence is that of the
    "Files: *" paragraph, which covers the BIOS image.
    """
    path = "/usr/share/doc/%s/copyright" % name
    with open(path, encoding="utf-8") as f:
        paragraphs = [p for p in f.read().split("\n\n") if p.strip()]

    def field(paragraph, key):
        for line in paragraph.splitlines():
            if line.startswith(key + ":"):
                return line[len(key) + 1:].strip()
        return None

    header = paragraphs[0]
    upstream, source = field(header, "Upstream-Name"), field(header, "Source")
    licence = next((field(p, "License") for p in paragraphs[1:] if field(p, "Files") == "*"), None)
    if not (upstream and source and licence):
        raise ValueError("%s: no Upstream-Name, Source or Files: * licence" % path)
    return upstream, source, licence


def font_origin(name):
    """Return the README's acknowledgement of the fonts, one line of words."""
    path = "/usr/share/doc/%s/README.gz" % name
    with gzip.open(path, "rt", encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    for paragraph in paragraphs:
        words = " ".join(paragraph.split())
        if "contains fonts from" in words:
            # "The source code contains fonts from ... These fonts are public domain"
            return path, words
    raise ValueError("%s: no paragraph that says where the fonts come from" % path)


def wrap_comment(text, width=79):
    """Wrap text into comment lines of at most width characters, the
    first starting with '// ', the rest indented under it."""
    lines, line, prefix = [], "", "// "
    for word in text.split():
        if line and len(prefix) + len(line) + 1 + len(word) > width:
            lines.append(prefix + line)
            line, prefix = word, "//   "
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(prefix + line)
    return lines


def glyph_comment(code):
    if 0x20 <= code <= 0x7E:
        return "0x%02X '%s'" % (code, chr(code))
    return "0x%02X" % code


def render(table, bios_path, offset, package, terms, origin, command):
    name, version = package
    upstream, source, licence = terms
    readme, acknowledgement = origin
    lines = [
        "// GENERATED FILE - do not edit.",
        "//",
        "// The 8x8 character set (code page 437) of the PC video BIOS, copied from",
        "// %s (standard VGA BIOS image) of the Debian package" % bios_path,
        "// %s %s, table at file offset 0x%X." % (name, version, offset),
        "//",
        "// Origin and terms, as the package states them:",
    ]
    lines += wrap_comment("- /usr/share/doc/%s/copyright: %s (%s), licence %s."
                          % (name, upstream, source, licence))
    lines += wrap_comment("- %s, Acknowledgment: \"%s\"" % (readme, acknowledgement))
    lines += [
        "//",
        "// Regenerate with:",
        "//   %s" % command,
        "",
        "// One glyph a line; the formatter leaves the table as it is.",
        "// clang-format off",
        '#include "display/font_8x8.h"',
        "",
        "namespace display {",
        "",
        "std::array<Glyph, 256> const font_8x8 = {{",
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
    parser.add_argument("--check", action="store_true",
                        help="only compare OUTPUT with what would be written")
    args = parser.parse_args()

    with open(args.bios, "rb") as f:
        image = f.read()
    try:
        offset = find_table(image)
    except ValueError as e:
        sys.exit("%s: %s" % (args.bios, e))
    table = image[offset:offset + TABLE_BYTES]
    package = owning_package(args.bios)
    try:
        terms = copyright_terms(package[0])
        origin = font_origin(package[0])
    except (OSError, ValueError) as e:
        sys.exit("provenance of %s: %s" % (args.bios, e))

    command = "python3 tools/generate_font_8x8.py"
    if args.bios != DEFAULT_BIOS:
        command += " " + args.bios
    if os.path.abspath(args.output) != DEFAULT_OUTPUT:
        command += " -o " + args.output

    text = render(table, args.bios, offset, package, terms, origin, command)
    if args.check:
        with open(args.output, encoding="utf-8", newline="") as f:
            if f.read() != text:
                sys.exit("%s differs from what %s gives; run: %s" % (args.output, args.bios, command))
        return
    with open(args.output, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
