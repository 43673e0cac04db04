// The picture as an XBIN file (FILE.xb): the 80x43 text grid as character
// and attribute pairs, with the intro's own 8x8 font (all 256 glyphs) and
// its 16 colours embedded, so that an XBIN viewer draws the cells in the
// intro's glyphs and colours; then the end-of-file byte and a SAUCE record
// (data type XBin, 80 by 43).
//
// The header: "XBIN", 0x1A, the width and height (16 bits, low byte
// first), the font height 8 and the flags palette and font present; the
// palette as 16 colours of three 6-bit values, the font as 256 glyphs of 8
// rows, the top row first and the leftmost pixel in the top bit; the cells
// uncompressed, row by row, each its code page 437 byte and its attribute
// (the colour in the low four bits on background 0). A cell's byte and
// colour are the ANSI art's (ansi_art.h), except that the glyph of a control
// byte is written as that byte. Pure code: no I/O.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/terminal_picture/ansi_art.h"

#include <string>

namespace hosts {

std::string xbin(display::Raster const& raster, display::Palette const& palette, terminal::SauceFields const& fields);

}  // namespace hosts
