// AnsiAnimation: the run as an animated ANSI file (FILE.ans recorded), the
// way a board sends it to a caller: the terminal host's code page 437
// frames (terminal_renderer.h's FrameWriter on an 80x43, 80x25 or 80x24
// screen), so code page 437 cells and between the pictures only the cells
// that changed, addressed with cursor positions (CSI row;col H) and coloured
// with SGR 0, 1, 30..37 and 40; the stream opens with the cursor hidden
// (CSI ?25l) and the first picture's erase, and ends with the attributes
// reset and the cursor shown again. The last cell of the last row is never
// written, as writing it scrolls many ANSI-BBS terminals. At the standard
// line speeds the stream begins with the speed sequence CSI 0;Ps*r that
// some terminals honour; it plays the same without it.
//
// Paced for a line speed: a line of `baud` bits per second carries baud / 10
// bytes a second (a start and a stop bit to each byte). The picture after i
// iterations is due at i / 250 seconds, the pace of the run, so its change
// set must have arrived by line_bytes(i, baud). A picture whose change set
// does not fit by then is dropped, and its changes go with the next one that
// fits (the change sets are kept against what was sent, not against the
// last picture); one that fits is preceded by padding up to its due time, a
// cursor home (CSI H) repeated, which shows nothing. So the file, shown at
// that speed, plays as long as the run: the last picture, which is always
// sent, ends at the run's length unless the line needs longer for it. To
// keep that true a picture is also dropped when sending it would leave less
// room before the end than the largest change set since the first picture
// (the last picture's is rarely larger). A run shorter than the time the line needs
// for one whole picture plays longer than the run.
//
// The SAUCE record comes after the end-of-file byte; board software shows
// the file up to that byte. Pure code: no I/O.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/terminal_picture/ansi_art.h"
#include "hosts/terminal_picture/terminal_renderer.h"

#include <cstdint>
#include <string>

namespace hosts {

inline constexpr std::uint32_t default_baud = 38400;
inline constexpr std::uint32_t lowest_baud = 300;
inline constexpr std::uint32_t highest_baud = 115200;

// The bytes a line of `baud` bits per second carries while a run at its
// pace does `iterations` iterations.
std::uint64_t line_bytes(std::uint64_t iterations, std::uint32_t baud);

class AnsiAnimation {
public:
    // `planned_iterations` is the run's length, where the last picture is due.
    AnsiAnimation(
        display::Palette const& palette, std::uint32_t baud, terminal::CellRows rows, std::uint64_t planned_iterations);

    // The picture after `iterations`: sent when it fits, otherwise merged
    // into the next one.
    void add_picture(display::Raster const& raster, std::uint64_t iterations);
    // The last picture, sent in any case, the end of the stream and the
    // SAUCE record: the whole file.
    std::string finish(display::Raster const& raster, std::uint64_t iterations, terminal::SauceFields const& fields);

    // The bytes so far.
    std::string const& stream() const { return m_out; }
    // How many pictures were sent.
    std::size_t pictures_sent() const { return m_pictures_sent; }

private:
    // The change set that takes the terminal from what was sent to the
    // picture, and the writer that has sent it.
    std::string changes(display::Raster const& raster, terminal::FrameWriter& writer);
    void pad_to(std::uint64_t size);

    display::Palette m_palette;
    std::uint32_t m_baud;
    terminal::CellRows m_rows;
    std::uint64_t m_end;
    std::string m_out;
    terminal::FrameWriter m_writer;
    terminal::Picture m_picture {};
    std::size_t m_pictures_sent = 0;
    // The largest change set since the first picture, sent or not: the room
    // the last picture is given.
    std::uint64_t m_largest = 0;
};

}  // namespace hosts
