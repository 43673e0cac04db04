// Asciicast: the run as an asciicast (version 2) file (FILE.cast) for
// asciinema's player: the UTF-8 cell picture the terminal host draws, in
// 24-bit colour, one frame every 1/30 second of the run at its pace, each
// frame only what changed since the one before (terminal_renderer.h's
// FrameWriter, so the same sequences the terminal host sends).
//
// The header gives the width 80, the height 44 (the cell picture's lines)
// and a theme with the palette's colours in the ANSI order, and no
// timestamp, so that the same run always writes the same file. Event times
// are exact: iterations / 250 seconds, six decimals. The first frame also
// hides the cursor; a frame that changes nothing is left out; the last
// frame is the run's last picture. Pure code: no I/O.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/terminal_picture/terminal_renderer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts {

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

class Asciicast {
public:
    explicit Asciicast(display::Palette const& palette);

    // The picture after `iterations`, an event at its time if it changed.
    void add_picture(display::Raster const& raster, std::uint64_t iterations);
    // The whole file.
    std::string const& contents() const { return m_out; }

private:
    display::Palette m_palette;
    terminal::FrameWriter m_writer;
    terminal::Picture m_picture {};
    std::string m_out;
    bool m_first = true;
};

}  // namespace hosts
