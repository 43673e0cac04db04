// The asciicast file (see the header).
#include "hosts/headless/asciicast.h"

#include "hosts/common/run_settings.h"

#include <array>

namespace hosts {

namespace {

// The PC colours in the ANSI order (red and blue swap places).
constexpr std::array<int, 8> pc_colour = { 0, 4, 2, 6, 1, 5, 3, 7 };

// Each channel gives two digits, high half first, so a channel of 5 comes out as "05" and the
// result has a fixed length of seven characters.
void append_hex(std::string& out, display::Rgb colour)
{
    constexpr char digits[] = "0123456789abcdef";
    out += '#';
    for (std::uint8_t const channel : { colour.red, colour.green, colour.blue }) {
        out += digits[channel >> 4];
        out += digits[channel & 15];
    }
}

// Seconds with six decimals, exactly.
std::string seconds(std::uint64_t iterations)
{
    // At 250 iterations a second one iteration is 4000 microseconds, so the division leaves no
    // remainder: 8 iterations give 32000.
    std::uint64_t const microseconds = iterations * 1'000'000 / default_iterations_per_second;
    std::string fraction = std::to_string(microseconds % 1'000'000);
    // The remainder has one to six digits. 32000 gains one zero here, so 8 iterations read
    // "0.032000"; without it they would read as 0.32 seconds.
    fraction.insert(0, 6 - fraction.size(), '0');
    return std::to_string(microseconds / 1'000'000) + "." + fraction;
}

}  // namespace

std::string json_string(std::string_view text)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char const c : text) {
        // Plain char may be signed, and then a UTF-8 byte of 0x80 or above would be negative and
        // be taken for a control character below 0x20.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

Asciicast::Asciicast(display::Palette const& palette)
    : m_palette(palette)
    , m_writer(terminal::ColourDepth::direct24, palette)
{
    m_writer.set_terminal_size(terminal::picture_columns, terminal::picture_rows);
    m_out = "{\"version\": 2, \"width\": ";
    m_out += std::to_string(terminal::picture_columns);
    m_out += ", \"height\": ";
    m_out += std::to_string(terminal::picture_rows);
    m_out += ", \"theme\": {\"fg\": \"";
    append_hex(m_out, palette[7]);
    m_out += "\", \"bg\": \"";
    append_hex(m_out, palette[0]);
    m_out += "\", \"palette\": \"";
    for (int bright = 0; bright < 2; ++bright) {
        for (int const colour : pc_colour) {
            // The colon is left out only before the first colour, where both loop variables are 0.
            if (bright || colour)
                m_out += ':';
            append_hex(m_out, palette[static_cast<std::size_t>(colour + 8 * bright)]);
        }
    }
    m_out += "\"}}\n";
}

void Asciicast::add_picture(display::Raster const& raster, std::uint64_t iterations)
{
    terminal::render_picture(raster, m_palette, true, m_picture);
    // The cursor sequence keeps the first frame's data from being empty, so the first picture
    // yields an event whatever it shows.
    std::string data = m_first ? "\x1b[?25l" : "";
    m_writer.write_frame(m_picture, data);
    m_first = false;
    if (data.empty())
        return;
    m_out += "[" + seconds(iterations) + ", \"o\", " + json_string(data) + "]\n";
}

}  // namespace hosts
