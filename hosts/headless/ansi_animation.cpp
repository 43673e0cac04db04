// The animated ANSI file (see the header).
#include "hosts/headless/ansi_animation.h"

#include "hosts/common/run_settings.h"
#include "hosts/terminal/terminal_renderer.h"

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

void move_to(std::string& out, int row, int column)
{
    out += "\x1b[";
    terminal::append_number(out, row + 1);
    out += ';';
    terminal::append_number(out, column + 1);
    out += 'H';
}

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
{
    m_state.shown.assign(static_cast<std::size_t>(terminal::picture_columns * rows.count), terminal::AnsiArtCell {});
    for (LineSpeed const speed : line_speeds) {
        if (speed.baud == baud) {
            m_out += "\x1b[0;";
            terminal::append_number(m_out, speed.code);
            m_out += "*r";
        }
    }
    m_out += "\x1b[0m\x1b[2J\x1b[?25l";
}

void AnsiAnimation::append_changes(display::Raster const& raster, State& state, std::string& out) const
{
    constexpr int columns = terminal::picture_columns;
    std::vector<terminal::AnsiArtCell> next(state.shown.size());
    for (int row = 0; row < m_rows.count; ++row)
        for (int column = 0; column < columns; ++column)
            next[static_cast<std::size_t>(row * columns + column)]
                = terminal::ansi_art_cell(raster, m_palette, m_rows.first + row, column);
    // The cells that empty first, which need no colour, then the others
    // colour by colour, so that each colour is selected once.
    for (int pass = -1; pass < 16; ++pass) {
        for (std::size_t index = 0; index < next.size(); ++index) {
            terminal::AnsiArtCell const cell = next[index];
            bool const blank = cell.code == ' ';
            if (cell == state.shown[index] || (pass < 0 ? !blank : blank || cell.colour != pass))
                continue;
            int const row = static_cast<int>(index) / columns;
            int const column = static_cast<int>(index) % columns;
            if (row != state.row || column != state.column)
                move_to(out, row, column);
            if (!blank && cell.colour != state.colour) {
                out += terminal::ansi_colour(cell.colour);
                state.colour = cell.colour;
            }
            out += static_cast<char>(cell.code);
            state.shown[index] = cell;
            state.row = row;
            // After the last column the cursor waits for the next character
            // on some terminals and has moved on with others.
            state.column = column + 1 < columns ? column + 1 : -1;
            if (state.column < 0)
                state.row = -1;
        }
    }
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
    m_state.row = 0;
    m_state.column = 0;
}

void AnsiAnimation::add_picture(display::Raster const& raster, std::uint64_t iterations)
{
    State next = m_state;
    std::string changes;
    append_changes(raster, next, changes);
    if (changes.empty())
        return;
    std::uint64_t const due = line_bytes(iterations, m_baud);
    std::uint64_t const start
        = std::max<std::uint64_t>(m_out.size(), due - std::min<std::uint64_t>(due, changes.size()));
    // It must arrive by its time and leave room for the last picture.
    if (start + changes.size() > due || start + 2 * changes.size() > m_end)
        return;
    std::size_t const before = m_out.size();
    pad_to(start);
    // Padding moved the cursor home: the change set is made again from there.
    if (m_out.size() != before) {
        next = m_state;
        changes.clear();
        append_changes(raster, next, changes);
    }
    m_out += changes;
    m_state = std::move(next);
    ++m_pictures_sent;
}

std::string AnsiAnimation::finish(
    display::Raster const& raster, std::uint64_t iterations, terminal::SauceFields const& fields)
{
    State next = m_state;
    std::string changes;
    append_changes(raster, next, changes);
    changes += "\x1b[0m\x1b[?25h";
    std::uint64_t const due = line_bytes(iterations, m_baud);
    std::size_t const before = m_out.size();
    pad_to(due - std::min<std::uint64_t>(due, changes.size()));
    if (m_out.size() != before) {
        next = m_state;
        changes.clear();
        append_changes(raster, next, changes);
        changes += "\x1b[0m\x1b[?25h";
    }
    m_out += changes;
    m_state = std::move(next);
    ++m_pictures_sent;
    std::string file = m_out;
    file += terminal::sauce_trailer(fields,
        terminal::SauceKind { .file_type = 2, .lines = static_cast<std::uint16_t>(m_rows.count) }, m_out.size());
    return file;
}

}  // namespace hosts
