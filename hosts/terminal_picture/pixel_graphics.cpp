// Sixel and kitty graphics frames of the raster (see the header).
#include "hosts/terminal_picture/pixel_graphics.h"

#include "hosts/terminal_picture/terminal_renderer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <string_view>

namespace hosts::terminal {

namespace {

void move_cursor(std::string& out, int row, int column)
{
    // Callers count cells from 0 while the terminal's cursor position command counts from 1, so
    // cell (0, 0) becomes "1;1".
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

// A run of one sixel character, run-length coded where that is shorter.
void append_sixel_run(std::string& out, char sixel, int count)
{
    // The coded form takes at least three bytes ("!4?"), so it first wins at a count of 4; at 3
    // both forms are equally long. The count must not be negative, because the plain branch
    // converts it to an unsigned size. The callers pass 1 or more.
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

int percent(std::uint8_t level)
{
    // Adding 127 before the division rounds to the nearest percent instead of down: level 170
    // gives 17127 / 255 = 67, where plain truncation would give 66. Levels 0 and 255 still map to
    // exactly 0 and 100.
    return (level * 100 + 127) / 255;
}

constexpr std::string_view base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The kitty graphics protocol takes at most 4096 bytes of payload a command.
constexpr std::size_t kitty_chunk = 4096;

}  // namespace

GraphicsLayout graphics_layout(int columns, int rows, int cell_width, int cell_height)
{
    // A single row is rejected too, because the height below is computed from rows - 1 and would
    // be 0. The empty result has width 0, which set_terminal_size, changed_bands and write_frame
    // test for before touching any picture data.
    if (columns <= 0 || rows <= 1 || cell_width <= 0 || cell_height <= 0)
        return {};
    if (cell_width > largest_cell_width || cell_height > largest_cell_height)
        return {};
    // In a wide type: a terminal may claim any size.
    std::int64_t const area_width = std::int64_t { columns } * cell_width;
    std::int64_t const area_height = std::int64_t { rows - 1 } * cell_height;
    // The clamp comes before the narrowing to int, so the casts cannot lose bits however large the
    // product is. Only the picture's bounds are clamped: the centring below uses the full area, so
    // a picture held at the limit still sits in the middle. The division by the cell size drops
    // the remainder: a 512-pixel picture in a 640-pixel area of 8-pixel cells starts at column
    // (640 - 512) / 2 / 8 = 8.
    picture::Size const bounds { static_cast<int>(std::min<std::int64_t>(area_width, largest_picture_side)),
        static_cast<int>(std::min<std::int64_t>(area_height, largest_picture_side)) };
    picture::Rect const picture = picture::picture_rect(bounds, picture::picture_shape(AspectMode::four_by_three));
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    // Centred in the whole area, on whole cells.
    return { static_cast<int>((area_width - picture.width) / 2 / cell_width),
        static_cast<int>((area_height - picture.height) / 2 / cell_height), picture.width, picture.height };
}

void append_base64(std::string& out, std::uint8_t const* bytes, std::size_t size)
{
    std::size_t i = 0;
    // Three bytes form one 24-bit group that is cut into four 6-bit digits. The bytes 4D 61 6E
    // give the digits 19, 22, 5 and 46, which is "TWFu". The first digit needs no mask, since
    // nothing lies above bit 23.
    for (; i + 3 <= size; i += 3) {
        std::uint32_t const group
            = std::uint32_t { bytes[i] } << 16 | std::uint32_t { bytes[i + 1] } << 8 | bytes[i + 2];
        out += base64_digits[group >> 18];
        out += base64_digits[group >> 12 & 63];
        out += base64_digits[group >> 6 & 63];
        out += base64_digits[group & 63];
    }
    // One or two bytes can be left over. The missing ones count as zero bits and the output is
    // padded with '=' to four characters, so 4D alone becomes "TQ==". With nothing left over, or
    // an empty input, neither branch runs.
    if (size - i == 1) {
        std::uint32_t const group = std::uint32_t { bytes[i] } << 16;
        out += base64_digits[group >> 18];
        out += base64_digits[group >> 12 & 63];
        out += "==";
    } else if (size - i == 2) {
        std::uint32_t const group = std::uint32_t { bytes[i] } << 16 | std::uint32_t { bytes[i + 1] } << 8;
        out += base64_digits[group >> 18];
        out += base64_digits[group >> 12 & 63];
        out += base64_digits[group >> 6 & 63];
        out += '=';
    }
}

// The layout is empty until set_terminal_size is called with a usable size; a frame written before
// that clears the screen but holds no image.
GraphicsWriter::GraphicsWriter(GraphicsProtocol protocol, display::Palette const& palette)
    : m_protocol(protocol)
    , m_palette(palette)
    , m_colours(picture::argb_colour_table(palette))
{
}

void GraphicsWriter::set_colour_registers(int registers)
{
    // Returning early matters, because going on discards the last picture and makes the next frame
    // a full one.
    if (registers == m_colour_registers)
        return;
    m_colour_registers = registers;
    // Set up again for the other scaling.
    int const columns = m_columns;
    // The other three values are passed back unchanged, so without this impossible column count
    // set_terminal_size would take the call for a repeat and return before rebuilding the taps and
    // buffers that depend on smooth().
    m_columns = -1;
    set_terminal_size(columns, m_rows, m_cell_width, m_cell_height);
}

void GraphicsWriter::set_terminal_size(int columns, int rows, int cell_width, int cell_height)
{
    if (columns == m_columns && rows == m_rows && cell_width == m_cell_width && cell_height == m_cell_height)
        return;
    m_columns = columns;
    m_rows = rows;
    m_cell_width = cell_width;
    m_cell_height = cell_height;
    m_layout = graphics_layout(columns, rows, cell_width, cell_height);
    // The images on the screen belong to the old layout and the taps are about to change, so a
    // comparison with the last raster would no longer tell what the terminal shows.
    m_shown_valid = false;
    int const width = m_layout.width;
    int const height = m_layout.height;
    if (width <= 0) {
        m_column_taps.clear();
        m_row_taps.clear();
        return;
    }
    // Just one of the two pixel buffers is kept filled: m_rgb for smooth scaling, m_numbers for
    // nearest neighbour. The later steps choose by the same smooth() test, so its answer must not
    // change without this setup running again.
    if (smooth()) {
        picture::Size const factors = picture::prescale_factors({ 0, 0, width, height }, {});
        // The drawing in this mode is done by m_scaler; these taps tell changed_bands which raster
        // pixels reach each picture pixel. They have to describe the same scaling as the scaler's
        // sharp filter, or a changed pixel could be left stale on the screen.
        m_column_taps = picture::sharp_taps(display::raster_width, width, factors.width);
        m_row_taps = picture::sharp_taps(display::raster_height, height, factors.height);
        m_scaler.set_up({ width, height }, ScaleFilter::sharp);
        m_rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        m_numbers.clear();
    } else {
        m_column_taps = picture::nearest_taps(display::raster_width, width);
        m_row_taps = picture::nearest_taps(display::raster_height, height);
        m_numbers.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        m_rgb.clear();
    }
}

// Works backwards from the picture: it marks the raster pixels that differ, then follows the taps
// of each picture line and column to see which terminal cells draw from them. The result is sorted
// from top to bottom and left to right, and the bands do not overlap.
std::vector<Band> GraphicsWriter::changed_bands(display::Raster const& raster) const
{
    std::vector<Band> bands;
    int const width = m_layout.width;
    int const height = m_layout.height;
    if (width <= 0)
        return bands;
    // Rounded up, because the picture may end partway through a cell: 100 pixels in 8-pixel cells
    // touch 13 cells.
    int const cells_across = (width + m_cell_width - 1) / m_cell_width;
    // The raster columns that changed in each raster row.
    std::vector<std::bitset<display::raster_width>> changed(display::raster_height);
    for (int y = 0; y < display::raster_height; ++y) {
        // Without a valid last picture m_shown must not be compared, since it may hold a raster
        // that is no longer on the screen. Marking every pixel makes each text row one band over
        // the full width.
        if (!m_shown_valid) {
            changed[static_cast<std::size_t>(y)].set();
            continue;
        }
        std::uint8_t const* now = raster.data() + y * display::raster_width;
        std::uint8_t const* then = m_shown.data() + y * display::raster_width;
        for (int x = 0; x < display::raster_width; ++x) {
            if (now[x] != then[x])
                changed[static_cast<std::size_t>(y)].set(static_cast<std::size_t>(x));
        }
    }
    std::vector<bool> cells(static_cast<std::size_t>(cells_across));
    for (int top = 0; top < height; top += m_cell_height) {
        int const bottom = std::min(height, top + m_cell_height);
        std::bitset<display::raster_width> columns;
        for (int line = top; line < bottom; ++line) {
            picture::Tap const tap = m_row_taps[static_cast<std::size_t>(line)];
            // Both taps count, because a smoothed line can mix two raster rows. The changes of all
            // lines in the text row are merged into one set of columns, which may mark a cell too
            // many but none too few.
            columns |= changed[tap.first] | changed[tap.second];
        }
        if (columns.none())
            continue;
        // The cells of the picture columns drawn from a changed raster column.
        std::fill(cells.begin(), cells.end(), false);
        for (int x = 0; x < width; ++x) {
            picture::Tap const tap = m_column_taps[static_cast<std::size_t>(x)];
            if (columns[tap.first] || columns[tap.second])
                cells[static_cast<std::size_t>(x / m_cell_width)] = true;
        }
        // Runs of changed cells; a gap of a cell or two is sent along, as
        // an image of its own would cost more.
        constexpr int gap_sent_along = 2;
        for (int cell = 0; cell < cells_across;) {
            if (!cells[static_cast<std::size_t>(cell)]) {
                ++cell;
                continue;
            }
            int end = cell + 1;
            // The run grows over changed cells, then looks past a gap for the next one. With cells
            // 3 and 6 changed, end is 4 and next stops at 6, a gap of 2, so one band covers cells
            // 3 to 6. With 3 and 7 the gap is 3 and two bands result. A gap that reaches the
            // picture's edge is never added.
            for (;;) {
                while (end < cells_across && cells[static_cast<std::size_t>(end)])
                    ++end;
                int next = end;
                while (next < cells_across && next - end <= gap_sent_along && !cells[static_cast<std::size_t>(next)])
                    ++next;
                if (next < cells_across && next - end <= gap_sent_along && cells[static_cast<std::size_t>(next)])
                    end = next;
                else
                    break;
            }
            int const left = cell * m_cell_width;
            // The last cell may be only partly covered by the picture, and pixels past its width
            // do not exist in the buffers.
            int const right = std::min(width, end * m_cell_width);
            bands.push_back({ top, bottom - top, left, right - left });
            cell = end;
        }
    }
    return bands;
}

bool GraphicsWriter::smooth() const
{
    return m_protocol == GraphicsProtocol::kitty || m_colour_registers >= smooth_sixel_registers;
}

// Scales the whole picture even if one band changed. write_sixel_frame relies on this, as it may
// drop the bands and send everything instead.
void GraphicsWriter::scale(display::Raster const& raster)
{
    int const width = m_layout.width;
    int const height = m_layout.height;
    if (smooth()) {
        m_scaler.draw(raster, m_colours, m_rgb.data(), static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t const* source
            = raster.data() + std::size_t { m_row_taps[static_cast<std::size_t>(y)].first } * display::raster_width;
        std::uint8_t* row = m_numbers.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // The mask keeps each number within 0..15, which write_sixel uses directly as a register
        // number and as an index into its tables.
        for (int x = 0; x < width; ++x)
            row[x] = source[m_column_taps[static_cast<std::size_t>(x)].first] & 15;
    }
}

void GraphicsWriter::write_sixel(Band const& band, std::string& out)
{
    int const width = m_layout.width;
    // The band's pixels as colour registers, and each register's colour in
    // percent (what sixel colours are given in).
    auto const band_size = static_cast<std::size_t>(band.pixels) * static_cast<std::size_t>(band.lines);
    m_registers.assign(band_size, 0);
    m_register_colours.clear();
    if (smooth()) {
        m_register_of.clear();
        // The second limit keeps every register number inside the fixed-size `used` array further
        // down. The first keeps it within what the terminal said it has.
        std::size_t const most = static_cast<std::size_t>(std::min(m_colour_registers, most_sixel_registers));
        std::size_t i = 0;
        // Most pixels are the colour of the one before (black, mostly).
        std::uint32_t last_pixel = 0;
        std::uint16_t last_register = 0;
        bool have_last = false;
        for (int y = band.first_line; y < band.first_line + band.lines; ++y) {
            std::uint32_t const* row = m_rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = band.first_pixel; x < band.first_pixel + band.pixels; ++x, ++i) {
                std::uint32_t const pixel = row[x];
                if (have_last && pixel == last_pixel) {
                    m_registers[i] = last_register;
                    continue;
                }
                // Colours are told apart only after rounding to percent, so levels that sixel
                // could not distinguish share a register: 0 and 1 both become 0 percent, while 2
                // becomes 1.
                std::uint32_t const key = static_cast<std::uint32_t>(percent(static_cast<std::uint8_t>(pixel >> 16)))
                        << 16
                    | static_cast<std::uint32_t>(percent(static_cast<std::uint8_t>(pixel >> 8))) << 8
                    | static_cast<std::uint32_t>(percent(static_cast<std::uint8_t>(pixel)));
                auto found = m_register_of.find(key);
                // Registers are given out in the order the colours are met, so the register number
                // is also the index into m_register_colours. A colour that came too late is stored
                // in the map as well, which limits the search for the nearest one to once per
                // colour and image.
                if (found == m_register_of.end()) {
                    if (m_register_colours.size() < most) {
                        found = m_register_of.emplace(key, static_cast<std::uint16_t>(m_register_colours.size())).first;
                        m_register_colours.push_back(key);
                    } else {
                        // Out of registers: the nearest colour already given.
                        found = m_register_of.emplace(key, nearest_register(key)).first;
                    }
                }
                m_registers[i] = found->second;
                last_pixel = pixel;
                last_register = found->second;
                have_last = true;
            }
        }
    } else {
        for (display::Rgb const rgb : m_palette)
            m_register_colours.push_back(static_cast<std::uint32_t>(percent(rgb.red)) << 16
                | static_cast<std::uint32_t>(percent(rgb.green)) << 8 | static_cast<std::uint32_t>(percent(rgb.blue)));
        std::size_t i = 0;
        for (int y = band.first_line; y < band.first_line + band.lines; ++y) {
            std::uint8_t const* row = m_numbers.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            std::copy(row + band.first_pixel, row + band.first_pixel + band.pixels, m_registers.data() + i);
            i += static_cast<std::size_t>(band.pixels);
        }
    }

    // The divisions leave no remainder, because bands start on cell boundaries. The position is
    // relative to the picture, so the layout's own cell is added.
    move_cursor(out, m_layout.row + band.first_line / m_cell_height, m_layout.column + band.first_pixel / m_cell_width);
    // 1:1 pixels, pixels not given keep their colour, then the size.
    out += "\x1bP9;1;0q\"1;1;";
    append_number(out, band.pixels);
    out += ';';
    append_number(out, band.lines);
    std::array<bool, most_sixel_registers> used {};
    // This matters for the 16 palette registers, of which a small band may use only a few. With
    // smooth scaling a register exists only because a pixel of this band asked for it.
    for (std::uint16_t const r : m_registers)
        used[r] = true;
    for (std::size_t r = 0; r < m_register_colours.size(); ++r) {
        if (!used[r])
            continue;
        std::uint32_t const colour = m_register_colours[r];
        out += '#';
        append_number(out, static_cast<int>(r));
        out += ";2;";
        append_number(out, static_cast<int>(colour >> 16));
        out += ';';
        append_number(out, static_cast<int>(colour >> 8 & 0xFF));
        out += ';';
        append_number(out, static_cast<int>(colour & 0xFF));
    }
    // Each six-line row at a time: every register's sixels across the band
    // (bits 0..5, top line first), and the columns each register lies in,
    // so that a colour is looked at only where it is.
    std::size_t const registers = m_register_colours.size();
    auto const across = static_cast<std::size_t>(band.pixels);
    // The table holds one row of `across` bytes for each register. It is cleared in full just once
    // per image; after that each six-line row clears the stretches it used, so the cost follows
    // the colours present and not the table's size.
    m_sixel_bits.assign(registers * across, 0);
    m_register_first.assign(registers, -1);
    m_register_last.assign(registers, -1);
    for (int top = 0; top < band.lines; top += 6) {
        // The last row may have fewer than six lines. The bits of the missing lines stay 0, so
        // nothing is drawn for them.
        int const lines = std::min(6, band.lines - top);
        for (int i = 0; i < lines; ++i) {
            std::uint16_t const* row = m_registers.data() + static_cast<std::size_t>(top + i) * across;
            auto const bit = static_cast<std::uint8_t>(1 << i);
            // A run of one register at a time.
            for (int x = 0; x < band.pixels;) {
                std::size_t const r = row[x];
                int end = x + 1;
                while (end < band.pixels && row[end] == r)
                    ++end;
                std::uint8_t* bits = m_sixel_bits.data() + r * across;
                for (int k = x; k < end; ++k)
                    bits[k] |= bit;
                // A register can turn up in several lines and in several runs of a line, so its
                // range only ever widens. The -1 that marks an unused register has to be tested
                // apart, as it is smaller than any column.
                if (m_register_first[r] < 0 || x < m_register_first[r])
                    m_register_first[r] = x;
                m_register_last[r] = std::max(m_register_last[r], end - 1);
                x = end;
            }
        }
        bool first_colour = true;
        for (std::size_t r = 0; r < registers; ++r) {
            if (m_register_first[r] < 0)
                continue;
            std::uint8_t* bits = m_sixel_bits.data() + r * across;
            // Up to the last column of this colour: trailing empty sixels
            // change nothing.
            int const first = m_register_first[r];
            int const length = m_register_last[r] + 1;
            // '$' goes back to the left edge of the same six lines, so that the next colour is
            // laid over the ones before. Each colour therefore starts again at column 0 and has to
            // skip to its first column with empty sixels ('?').
            if (!first_colour)
                out += '$';
            first_colour = false;
            out += '#';
            append_number(out, static_cast<int>(r));
            if (first > 0)
                append_sixel_run(out, '?', first);
            for (int x = first; x < length;) {
                int run = 1;
                while (x + run < length && bits[x + run] == bits[x])
                    ++run;
                append_sixel_run(out, static_cast<char>('?' + bits[x]), run);
                x += run;
            }
            // The table and the ranges are used again by the next six lines; bits left here would
            // paint this row's pixels into that one.
            std::fill(bits + first, bits + length, std::uint8_t { 0 });
            m_register_first[r] = -1;
            m_register_last[r] = -1;
        }
        // '-' moves down to the next six lines. It is left out after the last row, where it would
        // move below the image.
        if (top + 6 < band.lines)
            out += '-';
    }
    out += "\x1b\\";
}

// Compares by the sum of squared differences of the three percent values, at most 3 * 100 * 100 =
// 30000, so an int is ample. The strict comparison below gives a tie to the lowest register.
std::uint16_t GraphicsWriter::nearest_register(std::uint32_t colour) const
{
    auto const channel = [](std::uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
    std::uint16_t best = 0;
    int best_distance = INT_MAX;
    for (std::size_t r = 0; r < m_register_colours.size(); ++r) {
        int distance = 0;
        for (int const shift : { 16, 8, 0 }) {
            int const d = channel(colour, shift) - channel(m_register_colours[r], shift);
            distance += d * d;
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint16_t>(r);
        }
    }
    return best;
}

void GraphicsWriter::write_kitty(Band const& band, bool first, std::string& out)
{
    int const width = m_layout.width;
    // Three bytes a pixel with no padding between the lines. The buffer is a member, so its memory
    // is used again from band to band.
    m_strip.resize(static_cast<std::size_t>(band.pixels) * static_cast<std::size_t>(band.lines) * 3);
    std::uint8_t* strip = m_strip.data();
    for (int y = band.first_line; y < band.first_line + band.lines; ++y) {
        std::uint32_t const* row = m_rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = band.first_pixel; x < band.first_pixel + band.pixels; ++x) {
            std::uint32_t const pixel = row[x];
            *strip++ = static_cast<std::uint8_t>(pixel >> 16);
            *strip++ = static_cast<std::uint8_t>(pixel >> 8);
            *strip++ = static_cast<std::uint8_t>(pixel);
        }
    }
    // compressBound gives the largest size the result can have. compress2 then overwrites
    // packed_size with the real length, and only that many bytes are encoded. Level 1 is zlib's
    // fastest, which suits data made anew for each frame.
    uLongf packed_size = compressBound(static_cast<uLong>(m_strip.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, m_strip.data(), static_cast<uLong>(m_strip.size()), 1) != Z_OK)
        return;
    std::string payload;
    append_base64(payload, packed.data(), packed_size);

    std::string keys;
    // The first image is placed at the cursor, so the cursor has to be moved there. A later band
    // is an edit inside that image, addressed by the pixel offsets x and y, and needs no cursor
    // movement.
    if (first) {
        move_cursor(out, m_layout.row, m_layout.column);
        keys = "a=T,C=1,i=" + std::to_string(kitty_image_id);
    } else {
        keys = "a=f,r=1,i=" + std::to_string(kitty_image_id) + ",x=" + std::to_string(band.first_pixel)
            + ",y=" + std::to_string(band.first_line);
    }
    keys += ",f=24,o=z,q=2,s=" + std::to_string(band.pixels) + ",v=" + std::to_string(band.lines);
    // A payload of 10000 bytes goes out as 4096, 4096 and 1808, with m=1 on the first two and m=0
    // on the last. As 4096 is a multiple of 4, no base64 group is split between commands. The test
    // for start == 0 sends one command even for an empty payload.
    for (std::size_t start = 0; start < payload.size() || start == 0; start += kitty_chunk) {
        bool const last = start + kitty_chunk >= payload.size();
        out += "\x1b_G";
        if (start == 0)
            out += keys + ",";
        out += last ? "m=0;" : "m=1;";
        out.append(payload, start, kitty_chunk);
        out += "\x1b\\";
    }
}

void GraphicsWriter::write_sixel_frame(std::vector<Band> const& bands, bool full, std::string& out)
{
    std::size_t const start = out.size();
    // The bands, while they leave the whole picture among the images kept
    // and cost less than it.
    if (!full && m_bands_since_whole + bands.size() < sixel_images_kept) {
        for (Band const& band : bands)
            write_sixel(band, out);
        // The cost of the bands is known only once they are written, so they are appended first
        // and cut off again if they are no cheaper. The yardstick is the size of the last whole
        // picture, not of the current one.
        if (out.size() - start < m_whole_size) {
            m_bands_since_whole += bands.size();
            return;
        }
        out.resize(start);
    }
    write_sixel({ 0, m_layout.height, 0, m_layout.width }, out);
    m_whole_size = out.size() - start;
    m_bands_since_whole = 0;
}

void GraphicsWriter::write_frame(display::Raster const& raster, std::string& out)
{
    std::size_t const body = begin_synchronized(out);
    bool const full = !m_shown_valid;
    // A full frame starts from a blank screen. The attributes are reset before the erase, because
    // many terminals fill erased cells with the current background colour. Clearing m_image_sent
    // makes the kitty branch below transmit the image anew instead of editing one that was just
    // deleted.
    if (full) {
        if (m_protocol == GraphicsProtocol::kitty)
            out += kitty_delete_images;
        out += "\x1b[0m\x1b[H\x1b[2J";
        m_image_sent = false;
    }
    if (m_layout.width > 0) {
        // The bands have to be found before m_shown is overwritten at the end, and the picture
        // scaled before any image is written, since the writers read the scaled buffers and not
        // the raster. An unchanged raster skips the scaling.
        std::vector<Band> const bands = changed_bands(raster);
        if (!bands.empty())
            scale(raster);
        // m_image_sent is false here only in a full frame. The bands then cover the whole picture,
        // so scale has just run and the buffer sent is current.
        if (m_protocol == GraphicsProtocol::kitty && !m_image_sent) {
            write_kitty({ 0, m_layout.height, 0, m_layout.width }, true, out);
            m_image_sent = true;
        } else if (m_protocol == GraphicsProtocol::kitty) {
            for (Band const& band : bands)
                write_kitty(band, false, out);
        } else if (!bands.empty()) {
            write_sixel_frame(bands, full, out);
        }
    }
    // Recorded even when the layout is empty. That loses nothing, because a new size makes the
    // record invalid again.
    m_shown = raster;
    m_shown_valid = true;
    end_synchronized(out, body);
}

}  // namespace hosts::terminal
