// The raster as real pixels in terminals that show them: DEC sixel images
// and the kitty graphics protocol, and the layout of the picture in the
// terminal's pixel area.
//
// Layout: the picture keeps its 4:3 shape, as large as fits into the
// terminal's pixel area less its last line (a sixel image that touches the
// last line would scroll the screen), centred on whole cells, because
// either protocol places an image at a cell's top left corner.
//
// Sixel: with the 16 colour registers of a VT340, the picture scaled with
// nearest neighbour, each pixel one of the 16 palette colours in registers
// 0..15. With 256 registers or more (the terminal's answer to XTSMGRAPHICS),
// as sharp as the window, as kitty below: the colours of each image, to the
// percent sixel gives them in, each in a register of its own (past the
// terminal's registers, or 1024, the nearest one given; the whole picture
// has some 170 to 470 colours). An image's registers are its own in xterm, so every
// image defines the colours it uses. Only what changed since the last frame
// is sent: for each band of text rows where a raster pixel changed, each run
// of changed cells (gaps of up to 2 cells sent along), as one image at its
// cell. A terminal may keep only its latest sixel_images_kept images: xterm
// drops the oldest when a newer one comes, and the next time it paints the
// window again (uncovered, mapped again, or behind on its input) the
// dropped image's pixels are gone. So the whole picture goes as one image
// first, and again whenever a frame's bands would push it out or cost more
// bytes than it; bands go only while the picture and every band since are
// among the latest images.
//
// Kitty: the picture scaled as sharp as the window's (whole factors with
// nearest neighbour, then one smooth step), 24-bit RGB, compressed with
// zlib and sent in base64 chunks of 4096 bytes. The first frame transmits
// and places image 1; every later frame edits rectangles of it in place
// (its root frame), one for each band of changed text rows, so that the
// placement is never deleted and nothing flickers. Every command asks the
// terminal not to answer (q=2).
//
// Pure code: no I/O. The window's CPU scaler (hosts/picture/picture_scaler.h,
// header only, no SDL) does the sharp scaling.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/picture/picture_scaler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hosts::terminal {

struct GraphicsLayout {
    // The cell of the picture's top left corner, 0-based.
    int column = 0;
    int row = 0;
    // The picture in pixels.
    int width = 0;
    int height = 0;

    friend bool operator==(GraphicsLayout, GraphicsLayout) = default;
};

// The largest picture in pixels, either way, however large the terminal's
// pixel area: as large as --size goes.
inline constexpr int largest_picture_side = 8192;
// The largest cell a terminal is believed: a claim of more (a cell of 200
// pixels across makes 80 columns 16000 pixels wide, wider than any screen)
// is a terminal that does not know its pixel size, and it gets text cells.
inline constexpr int largest_cell_width = 128;
inline constexpr int largest_cell_height = 256;

// The picture's place in a terminal of `columns` x `rows` cells of
// `cell_width` x `cell_height` pixels. Empty (width 0) when nothing fits
// or the cell is larger than any real one; at most largest_picture_side
// either way, centred in the area.
GraphicsLayout graphics_layout(int columns, int rows, int cell_width, int cell_height);

// The base64 form of `bytes`, appended to `out`.
void append_base64(std::string& out, std::uint8_t const* bytes, std::size_t size);

// The changed parts of the picture, in bands of text rows: a band covers
// picture rows first_line..first_line+lines-1 (`lines` a whole number of
// cell heights, except where the picture ends) and picture columns
// first_pixel..first_pixel+pixels-1 (whole cells likewise).
struct Band {
    int first_line = 0;
    int lines = 0;
    int first_pixel = 0;
    int pixels = 0;

    friend bool operator==(Band, Band) = default;
};

enum class GraphicsProtocol { sixel, kitty };

// Turns rasters into images for one terminal, sending only what changed.
class GraphicsWriter {
public:
    GraphicsWriter(GraphicsProtocol protocol, display::Palette const& palette);

    // The terminal's size in cells and its cells' size in pixels. A change
    // makes the next frame a full one.
    void set_terminal_size(int columns, int rows, int cell_width, int cell_height);
    // The terminal's number of sixel colour registers (16 until told).
    void set_colour_registers(int registers);
    void invalidate() { m_shown_valid = false; }
    GraphicsProtocol protocol() const { return m_protocol; }
    GraphicsLayout const& layout() const { return m_layout; }

    // Appends what brings the terminal from the last picture to `raster`;
    // nothing when nothing changed. Wrapped in synchronized-output brackets.
    void write_frame(display::Raster const& raster, std::string& out);

    // The bands that differ between the last picture sent and `raster`
    // (all of the picture when nothing was sent yet).
    std::vector<Band> changed_bands(display::Raster const& raster) const;

private:
    bool smooth() const;
    void scale(display::Raster const& raster);
    void write_sixel(Band const& band, std::string& out);
    void write_sixel_frame(std::vector<Band> const& bands, bool full, std::string& out);
    std::uint16_t nearest_register(std::uint32_t colour) const;
    void write_kitty(Band const& band, bool first, std::string& out);

    GraphicsProtocol m_protocol;
    display::Palette m_palette;
    picture::ColourTable m_colours;
    GraphicsLayout m_layout;
    int m_columns = 0;
    int m_rows = 0;
    int m_cell_width = 0;
    int m_cell_height = 0;
    // Which raster column and row each picture pixel comes from: the two
    // taps of each (the same one for nearest neighbour).
    std::vector<picture::Tap> m_column_taps;
    std::vector<picture::Tap> m_row_taps;
    picture::PictureScaler m_scaler;
    std::vector<std::uint8_t> m_numbers;
    std::vector<std::uint32_t> m_rgb;
    display::Raster m_shown {};
    bool m_shown_valid = false;
    bool m_image_sent = false;
    // Sixel: the band images sent since the last image of the whole
    // picture, and that image's size in bytes.
    std::size_t m_bands_since_whole = 0;
    std::size_t m_whole_size = 0;
    std::vector<std::uint8_t> m_strip;
    int m_colour_registers = 16;
    // One sixel image's pixels as registers, the registers' colours (in
    // percent, 0xRRGGBB) and the register of each colour.
    std::vector<std::uint16_t> m_registers;
    std::vector<std::uint32_t> m_register_colours;
    std::unordered_map<std::uint32_t, std::uint16_t> m_register_of;
    // One six-line row of an image: each register's sixels, and the first
    // and last column it is in (-1: none).
    std::vector<std::uint8_t> m_sixel_bits;
    std::vector<int> m_register_first;
    std::vector<int> m_register_last;
};

inline constexpr int smooth_sixel_registers = 256;
// The most colour registers an image uses (xterm's number).
inline constexpr int most_sixel_registers = 1024;

// The sixel images a terminal is counted on to keep (xterm keeps 16).
inline constexpr std::size_t sixel_images_kept = 16;

inline constexpr int kitty_image_id = 1;
// Deletes every kitty image and its placements, without an answer.
inline constexpr std::string_view kitty_delete_images = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace hosts::terminal
