// The animated ANSI file (see the header).
#include "hosts/headless/ansi_animation.h"

#include "hosts/common/run_settings.h"

#include <algorithm>
#include <array>

namespace hosts {

namespace {

// The speed sequence's number for each standard rate.
struct LineSpeed {
    std::uint32_t baud;
    int code;
};
constexpr std::array<LineSpeed, 11> line_speeds = { { { 300, 1 }, { 600, 2 }, { 1200, 3 }, { 2400, 4 }, { 4800, 5 },
    { 9600, 6 }, { 19200, 7 }, { 38400, 8 }, { 57600, 9 }, { 76800, 10 }, { 115200, 11 } } };

constexpr std::string_view stream_end = "\x1b[0m\x1b[?25h";

}  // namespace

std::uint64_t line_bytes(std::uint64_t iterations, std::uint32_t baud)
{
    return iterations * baud / (std::uint64_t { 10 } * default_iterations_per_second);
}

AnsiAnimation::AnsiAnimation(
    display::Palette const& palette, std::uint32_t baud, terminal::CellRows rows, std::uint64_t planned_iterations)
    : m_palette(palette)
    , m_baud(baud)
    , m_rows(rows)
    , m_end(line_bytes(planned_iterations, baud))
    , m_writer(terminal::ColourDepth::ansi16, palette, terminal::Charset::cp437)
{
    // A screen of the window's rows shows just those rows of the grid.
    m_writer.set_terminal_size(terminal::picture_columns, rows.count);
    for (LineSpeed const speed : line_speeds) {
        if (speed.baud == baud) {
            m_out += "\x1b[0;";
            terminal::append_number(m_out, speed.code);
            m_out += "*r";
        }
    }
    m_out += "\x1b[?25l";
}

std::string AnsiAnimation::changes(display::Raster const& raster, terminal::FrameWriter& writer)
{
    terminal::render_cp437_picture(raster, m_palette, m_picture);
    std::string out;
    writer.write_frame(m_picture, out);
    return out;
}

void AnsiAnimation::pad_to(std::uint64_t size)
{
    if (size < m_out.size() + 3)
        return;
    std::uint64_t const padding = size - m_out.size();
    // Cursor homes of three bytes, one or two of them four bytes long to
    // make the sum.
    std::uint64_t const homes = padding / 3;
    std::uint64_t const long_homes = std::min(padding % 3, homes);
    for (std::uint64_t i = 0; i < homes; ++i)
        m_out += i < long_homes ? "\x1b[1H" : "\x1b[H";
    m_writer.forget_cursor();
}

void AnsiAnimation::add_picture(display::Raster const& raster, std::uint64_t iterations)
{
    terminal::FrameWriter trial = m_writer;
    std::string next = changes(raster, trial);
    if (next.empty())
        return;
    std::uint64_t const due = line_bytes(iterations, m_baud);
    std::uint64_t const start = std::max<std::uint64_t>(m_out.size(), due - std::min<std::uint64_t>(due, next.size()));
    // The changes since a picture that was sent tell how large the last
    // picture's will be; the first picture, drawn whole, does not.
    if (m_pictures_sent > 0)
        m_largest = std::max<std::uint64_t>(m_largest, next.size());
    std::uint64_t const room = std::max<std::uint64_t>(m_largest, next.size());
    // It must arrive by its time and leave room for the last picture.
    if (start + next.size() > due || start + next.size() + room > m_end)
        return;
    std::size_t const before = m_out.size();
    pad_to(start);
    if (m_out.size() == before) {
        m_writer = std::move(trial);
    } else {
        // Padding moved the cursor home: the change set is made again from there.
        next = changes(raster, m_writer);
    }
    m_out += next;
    ++m_pictures_sent;
}

std::string AnsiAnimation::finish(
    display::Raster const& raster, std::uint64_t iterations, terminal::SauceFields const& fields)
{
    terminal::FrameWriter trial = m_writer;
    std::string next = changes(raster, trial);
    std::uint64_t const due = line_bytes(iterations, m_baud);
    std::size_t const before = m_out.size();
    pad_to(due - std::min<std::uint64_t>(due, next.size() + stream_end.size()));
    if (m_out.size() == before)
        m_writer = std::move(trial);
    else
        next = changes(raster, m_writer);
    m_out += next;
    m_out += stream_end;
    ++m_pictures_sent;
    std::string file = m_out;
    file += terminal::sauce_trailer(fields,
        terminal::SauceKind { .file_type = 2, .lines = static_cast<std::uint16_t>(m_rows.count) }, m_out.size());
    return file;
}

}  // namespace hosts
