// The cell picture's files: animated ANSI paced for a line speed, the 80x25
// and 80x24 windows, XBIN, asciicast, and their SAUCE records read back by a
// reader of its own.
#include "display/font_8x8.h"
#include "hosts/common/run_settings.h"
#include "hosts/headless/ansi_animation.h"
#include "hosts/headless/asciicast.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/xbin.h"
#include "hosts/terminal_picture/ansi_art.h"
#include "intro/banner_typer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::terminal::AnsiArtCell;
using hosts::terminal::SauceFields;

constexpr auto const& palette = display::default_palette;

// SAUCE and XBIN numbers are stored low byte first, so the loop goes from the last byte down: 50
// 00 gives 80.
std::uint32_t little_endian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

// A SAUCE record as its layout gives it, from the last 128 bytes.
struct Sauce {
    std::string id, title, author, group, date;
    std::uint32_t file_size = 0;
    // -1 means not read. The values come from unsigned bytes, 0 to 255, so a real record cannot
    // produce it.
    int data_type = -1, file_type = -1;
    std::uint32_t tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
    int comments = -1, flags = -1;
    std::string font;
    bool end_of_file_before = false;
};

Sauce read_sauce(std::string_view file)
{
    Sauce sauce;
    // Too short for the record and the byte before it. The defaults go back, and the caller's
    // comparisons fail instead of substr throwing.
    if (file.size() < 129)
        return sauce;
    std::string_view const r = file.substr(file.size() - 128);
    // Each offset is the one before plus that field's width: 7 + 35 = 42, 42 + 20 = 62, 62 + 20 =
    // 82, 82 + 8 = 90. Text fields keep their padding, so the tests can check that too.
    sauce.id = r.substr(0, 7);
    sauce.title = r.substr(7, 35);
    sauce.author = r.substr(42, 20);
    sauce.group = r.substr(62, 20);
    sauce.date = r.substr(82, 8);
    sauce.file_size = little_endian(r.substr(90, 4));
    // By way of an unsigned byte, since a plain char of 0x80 or more may be negative.
    sauce.data_type = static_cast<std::uint8_t>(r[94]);
    sauce.file_type = static_cast<std::uint8_t>(r[95]);
    sauce.tinfo1 = little_endian(r.substr(96, 2));
    sauce.tinfo2 = little_endian(r.substr(98, 2));
    sauce.tinfo3 = little_endian(r.substr(100, 2));
    sauce.tinfo4 = little_endian(r.substr(102, 2));
    sauce.comments = static_cast<std::uint8_t>(r[104]);
    sauce.flags = static_cast<std::uint8_t>(r[105]);
    sauce.font = r.substr(106, 22);
    sauce.end_of_file_before = file[file.size() - 129] == '\x1a';
    return sauce;
}

// Pads with spaces up to width; a longer text would be cut to it.
std::string blank_padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

using Grid = std::vector<AnsiArtCell>;

// The cells a terminal shows after `stream`: cursor positions, SGR, erase
// in display, cursor hide and show, the speed sequence, CR and LF; anything
// else is a failure. A character in the last column leaves the cursor there
// with the wrap pending until the next character.
Grid play(std::string_view stream, int rows)
{
    // Cells the stream never writes keep the default value, the same one expected_grid() stores
    // for blanks.
    Grid grid(static_cast<std::size_t>(80 * rows));
    int row = 0;
    int column = 0;
    bool pending = false;
    // Bold and foreground outlast a sequence, so a later one may change just one of them: after
    // 1;34, a 33 alone gives pc_colour[3] + 8 = 14.
    int bold = 0;
    int foreground = 7;
    std::uint8_t colour = 7;
    constexpr std::uint8_t pc_colour[] = { 0, 4, 2, 6, 1, 5, 3, 7 };
    for (std::size_t i = 0; i < stream.size(); ++i) {
        auto const byte = static_cast<std::uint8_t>(stream[i]);
        // Both drop a held wrap, but only the line feed goes down a row. CR LF after a full row
        // therefore moves one row, not two.
        if (byte == '\r' || byte == '\n') {
            pending = false;
            if (byte == '\r')
                column = 0;
            else
                ++row;
            continue;
        }
        if (byte != 0x1B) {
            EXPECT_GE(byte, 0x20) << "a control byte at " << i;
            // The held wrap is taken now, before the character is stored, so this character opens
            // the next row.
            if (pending) {
                pending = false;
                ++row;
                column = 0;
            }
            EXPECT_TRUE(row < rows && column < 80) << "outside the window at " << i;
            // The expectation above only reports, so this second check keeps a stray character
            // from being written outside the grid.
            if (row < rows && column < 80)
                grid[static_cast<std::size_t>(row * 80 + column)] = { byte, byte == ' ' ? std::uint8_t { 0 } : colour };
            // Column 79 is the last one. The cursor stays on it and the wrap is held, so column
            // never reaches 80 by writing.
            pending = column == 79;
            column = std::min(column + 1, 79);
            continue;
        }
        // An escape sequence ends a held wrap here, SGR included. A character right after it would
        // overwrite column 79, so the stream has to move the cursor itself once it has filled a
        // row.
        pending = false;
        // Starts after the escape and the bracket and looks for the final byte that ends the
        // sequence. Finding none ends the playback, as the parameters would have no end.
        std::size_t const end = stream.find_first_of("HmJhlr", i + 2);
        EXPECT_EQ(stream[i + 1], '[');
        EXPECT_NE(end, std::string_view::npos);
        if (end == std::string_view::npos)
            break;
        std::string const parameters(stream.substr(i + 2, end - i - 2));
        char const final_byte = stream[end];
        // Positions count from 1 and a missing number means 1: 5;10 is row 4, column 9 of the
        // grid, and an empty list is the top left corner.
        if (final_byte == 'H') {
            std::size_t const semicolon = parameters.find(';');
            std::string const r = parameters.substr(0, semicolon);
            std::string const c = semicolon == std::string::npos ? "" : parameters.substr(semicolon + 1);
            row = (r.empty() ? 1 : std::stoi(r)) - 1;
            column = (c.empty() ? 1 : std::stoi(c)) - 1;
        } else if (final_byte == 'm') {
            std::size_t at = 0;
            // The <= lets an empty parameter list go round once as 0, a reset, and likewise an
            // empty parameter after a final semicolon.
            while (at <= parameters.size()) {
                std::size_t const next = std::min(parameters.find(';', at), parameters.size());
                int const value = next == at ? 0 : std::stoi(parameters.substr(at, next - at));
                EXPECT_TRUE(value == 0 || value == 1 || value == 40 || (value >= 30 && value <= 37)) << "SGR " << value;
                if (value == 0)
                    bold = 0, foreground = 7;
                else if (value == 1)
                    bold = 8;
                else if (value != 40)  // the background stays black
                    foreground = value - 30;
                at = next + 1;
            }
            // The mask keeps the index within the table even after a bad SGR value, which the
            // expectation above has reported without stopping.
            colour = static_cast<std::uint8_t>(pc_colour[foreground & 7] + bold);
        } else if (final_byte == 'J') {
            EXPECT_EQ(parameters, "2");
            // Erasing clears the cells but leaves the cursor and the colour as they were.
            std::fill(grid.begin(), grid.end(), AnsiArtCell {});
        } else if (final_byte == 'h' || final_byte == 'l') {
            EXPECT_EQ(parameters, "?25");
        } else {
            // The speed sequence ends in r. For \x1b[0;8*r the parameters are 0;8* and change
            // nothing in the grid.
            EXPECT_TRUE(parameters.starts_with("0;") && parameters.ends_with("*")) << parameters;
        }
        // Continue from the final byte; the loop's ++i steps past it.
        i = end;
    }
    return grid;
}

// The reference for play(): the window's cells taken straight from ansi_art_cell(), row by row, so
// that index 0 is the window's first cell and not the picture's. With without_last_cell the bottom
// right cell is expected blank, since a character there makes a terminal that wraps at once
// scroll.
Grid expected_grid(display::Raster const& raster, hosts::terminal::CellRows rows, bool without_last_cell)
{
    Grid grid;
    for (int row = rows.first; row < rows.first + rows.count; ++row)
        for (int column = 0; column < 80; ++column) {
            AnsiArtCell cell = hosts::terminal::ansi_art_cell(raster, palette, row, column);
            if (cell.code == ' ' || (without_last_cell && row == rows.first + rows.count - 1 && column == 79))
                cell = {};
            grid.push_back(cell);
        }
    return grid;
}

// For stills, which do fill the bottom right cell.
Grid expected_grid(display::Raster const& raster, hosts::terminal::CellRows rows)
{
    return expected_grid(raster, rows, false);
}

// The animation leaves the last cell of its last row alone.
Grid expected_animation_grid(display::Raster const& raster, hosts::terminal::CellRows rows)
{
    return expected_grid(raster, rows, true);
}

// What record() hands to the tests. The arrivals pair the stream's length after a picture with the
// bytes the line would have carried by then.
struct Recorded {
    std::string file;
    std::size_t pictures = 0;
    // Where each sent picture ended, and where it was due.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> arrivals;
    // The raster the file should end on, kept because the run itself ends with record().
    std::unique_ptr<display::Raster> last;
};

// A run of `iterations` recorded as the headless host records it: a
// picture every 1/30 second.
Recorded record(std::uint64_t iterations, std::uint32_t baud, int rows)
{
    test_support::IntroRun run;
    hosts::AnsiAnimation animation(palette, baud, hosts::terminal::cell_rows(rows), iterations);
    Recorded recorded;
    for (std::uint64_t frame = 0;; ++frame) {
        // Worked out from the frame number each time and not by adding a step. At 250 iterations a
        // second a frame lasts 8 1/3 iterations, and added steps would let the rounding pile up.
        std::uint64_t const at
            = hosts::video_frame_iteration(frame, hosts::cell_frames_per_second, hosts::default_iterations_per_second);
        if (at > iterations)
            break;
        // The iteration the previous frame stopped at; the run advances only by the difference.
        std::uint64_t const done = frame == 0 ? 0
                                              : hosts::video_frame_iteration(frame - 1, hosts::cell_frames_per_second,
                                                  hosts::default_iterations_per_second);
        run.run(static_cast<int>(at - done));
        // add_picture() may send nothing, so the count before and after tells whether this picture
        // went out. Only those that did are given an arrival.
        std::size_t const sent = animation.pictures_sent();
        animation.add_picture(run.raster(), at);
        if (animation.pictures_sent() > sent)
            recorded.arrivals.emplace_back(animation.stream().size(), hosts::line_bytes(at, baud));
    }
    // Runs what is left after the last whole frame, so the final raster is the one at exactly
    // `iterations`. With 505 iterations the last frame is 505 * 30 / 250 = 60, at iteration 500,
    // and 5 remain.
    run.run(static_cast<int>(iterations
        - hosts::video_frame_iteration(
            iterations * hosts::cell_frames_per_second / hosts::default_iterations_per_second,
            hosts::cell_frames_per_second, hosts::default_iterations_per_second)));
    recorded.file = animation.finish(run.raster(), iterations, SauceFields { .title = "t" });
    // Read after finish(), so the count covers the whole file.
    recorded.pictures = animation.pictures_sent();
    recorded.last = std::make_unique<display::Raster>(run.raster());
    return recorded;
}

TEST(AnsiAnimation, PlaysAtTheRunsPaceAtTheLineSpeed)
{
    constexpr std::uint64_t iterations = 3750;  // fifteen seconds
    std::size_t pictures_at_2400 = 0;
    std::size_t pictures_at_38400 = 0;
    for (std::uint32_t const baud : { 2400u, 9600u, 38400u, 115200u }) {
        Recorded const recorded = record(iterations, baud, 43);
        Sauce const sauce = read_sauce(recorded.file);
        ASSERT_TRUE(sauce.end_of_file_before) << baud;
        // The recorded size cuts off the end-of-file byte and the record, which play() would
        // report as stray bytes.
        std::string_view const stream = std::string_view(recorded.file).substr(0, sauce.file_size);
        // Shown at `baud` bits per second, ten bits a byte, it plays as long
        // as the run, within a tenth.
        double const budget = static_cast<double>(hosts::line_bytes(iterations, baud));
        // Ten bits a byte make 240 bytes a second at 2400 baud, 3600 in all.
        EXPECT_EQ(budget, baud * 15.0 / 10) << "fifteen seconds of the line";
        EXPECT_GE(static_cast<double>(stream.size()), 0.9 * budget) << baud;
        EXPECT_LE(static_cast<double>(stream.size()), 1.1 * budget) << baud;
        // Each picture sent arrives when it is due, not before and not after
        // (a cursor position more or less after the padding).
        for (auto const& [arrived, due] : recorded.arrivals) {
            // At 2400 baud, 8 bytes take a thirtieth of a second, about one frame of the
            // recording.
            EXPECT_LE(arrived, due + 8) << baud;
            // The 3 is added on the left because both numbers are unsigned: due - 3 would wrap for
            // a picture due at the very start.
            EXPECT_GE(arrived + 3, due) << baud;
        }
        EXPECT_EQ(play(stream, 43), expected_animation_grid(*recorded.last, hosts::terminal::cell_rows(43)))
            << "ends on the last picture at " << baud;
        EXPECT_EQ(recorded.file.find('\x1a'), sauce.file_size) << "no early end-of-file byte";
        if (baud == 2400)
            pictures_at_2400 = recorded.pictures;
        if (baud == 38400)
            pictures_at_38400 = recorded.pictures;
    }
    // A slow line drops and merges pictures that a fast one shows.
    EXPECT_LT(pictures_at_2400 * 4, pictures_at_38400);
    // Even the slowest line must show some movement and not just one picture.
    EXPECT_GT(pictures_at_2400, 1u);
}

TEST(AnsiAnimation, TheSpeedSequenceOnlyForStandardRates)
{
    struct Case {
        std::uint32_t baud;
        std::string_view start;
    };
    // The number before the asterisk stands for the rate: 4 for 2400, 8 for 38400, 11 for 115200.
    // 14400 gets no such sequence, and its file opens by hiding the cursor.
    Case const cases[] = {
        { 2400, "\x1b[0;4*r\x1b[?25l" },
        { 38400, "\x1b[0;8*r\x1b[?25l" },
        { 115200, "\x1b[0;11*r\x1b[?25l" },
        { 14400, "\x1b[?25l" },
    };
    test_support::IntroRun const run(10);
    for (Case const& c : cases) {
        hosts::AnsiAnimation animation(palette, c.baud, hosts::terminal::cell_rows(43), 10);
        // No picture is added first, so finish() alone must produce the opening of the stream.
        EXPECT_TRUE(animation.finish(run.raster(), 10, {}).starts_with(c.start)) << c.baud;
    }
}

TEST(AnsiAnimation, RowsWindowAndItsSauce)
{
    for (int const rows : { 25, 24 }) {
        Recorded const recorded = record(500, 38400, rows);
        Sauce const sauce = read_sauce(recorded.file);
        EXPECT_EQ(sauce.tinfo2, static_cast<std::uint32_t>(rows));
        EXPECT_EQ(sauce.file_type, 2) << "ANSiMation";
        std::string_view const stream = std::string_view(recorded.file).substr(0, sauce.file_size);
        Grid const shown = play(stream, rows);
        EXPECT_EQ(shown, expected_animation_grid(*recorded.last, hosts::terminal::cell_rows(rows))) << rows;
        // The second credit line is on the window's last row.
        std::string last_row;
        // Both windows end on the picture's row 43, where the second credit line stands, whether
        // they are 25 or 24 rows high. The blank last cell does no harm: the text covers columns
        // 28 to 50.
        for (int column = 0; column < 80; ++column)
            last_row += static_cast<char>(shown[static_cast<std::size_t>((rows - 1) * 80 + column)].code);
        EXPECT_NE(last_row.find("FaRoLiX"), std::string::npos) << last_row;
    }
}

TEST(AnsiArt, RowsWindowsOfTheStillAndTheText)
{
    test_support::IntroRun const run(15'000);
    // `first` counts from 0: 18 + 25 and 19 + 24 both come to 43, so a smaller window loses rows
    // at the top.
    EXPECT_EQ(hosts::terminal::cell_rows(25), (hosts::terminal::CellRows { 18, 25 })) << "rows 19 to 43";
    EXPECT_EQ(hosts::terminal::cell_rows(24), (hosts::terminal::CellRows { 19, 24 })) << "rows 20 to 43";
    std::string const full_text = hosts::terminal::picture_text(run.raster(), palette);
    // Views into full_text, which has to stay unchanged while they are in use.
    std::vector<std::string_view> full_lines;
    for (std::size_t start = 0; start < full_text.size(); start = full_text.find('\n', start) + 1)
        full_lines.push_back(std::string_view(full_text).substr(start, full_text.find('\n', start) - start));
    ASSERT_EQ(full_lines.size(), 44u);
    for (int const rows : { 25, 24 }) {
        hosts::terminal::CellRows const window = hosts::terminal::cell_rows(rows);
        std::string const art = hosts::terminal::ansi_art(run.raster(), palette, SauceFields {}, window);
        Sauce const sauce = read_sauce(art);
        EXPECT_EQ(sauce.tinfo2, static_cast<std::uint32_t>(rows));
        // A still fills its last cell, so the plain expected_grid() applies and not the
        // animation's.
        EXPECT_EQ(play(std::string_view(art).substr(0, sauce.file_size), rows), expected_grid(run.raster(), window));
        std::string const text = hosts::terminal::picture_text(run.raster(), palette, window);
        std::string expected;
        // The window's text must be the very same lines as in the full text. That works because no
        // line depends on the colour left by the one above it.
        for (int row = window.first; row < window.first + window.count; ++row)
            expected += std::string(full_lines[static_cast<std::size_t>(row)]) + "\n";
        EXPECT_EQ(text, expected) << rows;
    }
}

TEST(Sauce, EveryFileItsFields)
{
    test_support::IntroRun run(100);
    // The title of 40 bytes and the author of 24 are longer than their fields of 35 and 20 and
    // must be cut; the group of 13 is shorter and must be padded with spaces.
    SauceFields const fields { .title = std::string(40, 'T'),
        .author = "Zebo and a name too long",
        .group = "FaRoLiX-TeAMZ",
        .date = "19940215" };
    hosts::AnsiAnimation animation(palette, 9600, hosts::terminal::cell_rows(43), 100);
    animation.add_picture(run.raster(), 100);

    struct Case {
        char const* what;
        std::string file;
        int data_type;
        int file_type;
        std::uint32_t width;
        std::uint32_t lines;
        int flags;
        std::string font;
    };
    // The zeros are added as a counted string, because a literal turned into a std::string would
    // end at its first zero. 9 + 13 fills the 22-byte field.
    std::string const ega43 = std::string("IBM EGA43") + std::string(13, '\0');
    // The ANSI files share data type 1 and differ in file type, 1 for a still and 2 for an
    // animation. XBIN has data type 6, and its flags and font name stay zero, since the file
    // carries its own font.
    Case const cases[] = {
        { "the still", hosts::terminal::ansi_art(run.raster(), palette, fields, hosts::terminal::cell_rows(43)), 1, 1,
            80, 43, 0x0A, ega43 },
        { "the 80x24 still", hosts::terminal::ansi_art(run.raster(), palette, fields, hosts::terminal::cell_rows(24)),
            1, 1, 80, 24, 0x0A, ega43 },
        { "the animation", animation.finish(run.raster(), 100, fields), 1, 2, 80, 43, 0x0A, ega43 },
        { "the XBIN", hosts::xbin(run.raster(), palette, fields), 6, 0, 80, 43, 0, std::string(22, '\0') },
    };
    for (Case const& c : cases) {
        Sauce const sauce = read_sauce(c.file);
        EXPECT_TRUE(sauce.end_of_file_before) << c.what;
        EXPECT_EQ(sauce.id, "SAUCE00") << c.what;
        EXPECT_EQ(sauce.title, std::string(35, 'T')) << c.what;
        EXPECT_EQ(sauce.author, "Zebo and a name too ") << c.what;
        EXPECT_EQ(sauce.group, blank_padded("FaRoLiX-TeAMZ", 20)) << c.what;
        EXPECT_EQ(sauce.date, "19940215") << c.what;
        // 129 is the record's 128 bytes and the end-of-file byte.
        EXPECT_EQ(sauce.file_size, c.file.size() - 129) << c.what;
        EXPECT_EQ(sauce.data_type, c.data_type) << c.what;
        EXPECT_EQ(sauce.file_type, c.file_type) << c.what;
        EXPECT_EQ(sauce.tinfo1, c.width) << c.what;
        EXPECT_EQ(sauce.tinfo2, c.lines) << c.what;
        // Both are unsigned 16-bit values held in 32 bits, so the sum is 0 only when each of them
        // is.
        EXPECT_EQ(sauce.tinfo3 + sauce.tinfo4, 0u) << c.what;
        EXPECT_EQ(sauce.comments, 0) << c.what;
        EXPECT_EQ(sauce.flags, c.flags) << c.what;
        EXPECT_EQ(sauce.font, c.font) << c.what;
    }
    // Without a date the field is blank, the same on any day.
    EXPECT_EQ(read_sauce(hosts::xbin(run.raster(), palette, SauceFields {})).date, "        ");
}

TEST(Xbin, TheGridWithTheIntrosFontAndColours)
{
    test_support::IntroRun const run(15'000);
    std::string const file = hosts::xbin(run.raster(), palette, {});
    // An 11-byte header, 16 colours of 3 bytes, 256 glyphs of 8 bytes, 3440 cells of 2 bytes and
    // the 129 bytes of the SAUCE ending: 9116 in all. The font thus starts at 11 + 48 = 59, the
    // offset used below.
    ASSERT_EQ(file.size(), 11 + 48 + 256 * 8 + 80 * 43 * 2 + 129);
    EXPECT_EQ(file.substr(0, 5), "XBIN\x1a");
    EXPECT_EQ(little_endian(file.substr(5, 2)), 80u);
    EXPECT_EQ(little_endian(file.substr(7, 2)), 43u);
    EXPECT_EQ(file[9], 8) << "font height";
    EXPECT_EQ(file[10], 3) << "a palette and a font, not compressed";
    // Scaled back to eight bits, multiplying first so that the integer division comes out exact:
    // 42 * 255 / 63 = 170, while 255 / 63 alone would already round to 4.
    for (std::size_t colour = 0; colour < 16; ++colour) {
        // Six bits a channel: 0xAA is 42, 0x55 is 21.
        EXPECT_EQ(static_cast<std::uint8_t>(file[11 + 3 * colour]) * 255 / 63, palette[colour].red) << colour;
        EXPECT_EQ(static_cast<std::uint8_t>(file[12 + 3 * colour]) * 255 / 63, palette[colour].green) << colour;
        EXPECT_EQ(static_cast<std::uint8_t>(file[13 + 3 * colour]) * 255 / 63, palette[colour].blue) << colour;
    }
    // Glyphs lie in code order, one byte a pixel line, so glyph 65 starts at 59 + 65 * 8 = 579.
    for (std::size_t code = 0; code < 256; ++code)
        for (std::size_t line = 0; line < 8; ++line)
            ASSERT_EQ(static_cast<std::uint8_t>(file[59 + code * 8 + line]), display::font_8x8[code][line]) << code;
    // Each cell is a character byte and then an attribute byte. Row 40, column 15 is cell 39 * 80
    // + 14 = 3134, with its character at byte 6268 and its attribute at 6269.
    std::string_view const cells = std::string_view(file).substr(59 + 256 * 8, 80 * 43 * 2);
    // The first credit line at row 40, column 15, in blue; the banner's bar.
    std::string line_1;
    for (std::size_t i = 0; i < intro::credit_line_1.size(); ++i)
        line_1 += cells[((39 * 80) + 14 + i) * 2];
    EXPECT_EQ(line_1, intro::credit_line_1);
    EXPECT_EQ(cells[(39 * 80 + 14) * 2 + 1], 1);
    // The attribute's high four bits are the background and the low four the foreground.
    for (std::size_t index = 0; index < 80 * 43; ++index)
        EXPECT_EQ(static_cast<std::uint8_t>(cells[index * 2 + 1]) & 0xF0, 0) << "background 0";
    // A control byte's glyph is itself here.
    auto raster = std::make_unique<display::Raster>();
    test_support::paint_glyph(*raster, 0x03, 0, 0, 12);
    std::string const heart = hosts::xbin(*raster, palette, {});
    EXPECT_EQ(heart.substr(59 + 256 * 8, 2), std::string("\x03\x0c", 2));
}

TEST(Asciicast, HeaderEventsAndTheSameBytesEachRun)
{
    // Records the same short run from scratch at each call. Comparing two results shows that
    // nothing in the file, such as a time of day, differs from run to run.
    auto const cast = [] {
        test_support::IntroRun run;
        hosts::Asciicast asciicast(palette);
        asciicast.add_picture(run.raster(), 0);
        run.run(25);
        asciicast.add_picture(run.raster(), 25);
        asciicast.add_picture(run.raster(), 33);  // nothing changed: no event
        run.run(750);
        asciicast.add_picture(run.raster(), 775);
        return asciicast.contents();
    };
    std::string const file = cast();
    EXPECT_EQ(file, cast());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < file.size(); start = file.find('\n', start) + 1)
        lines.push_back(file.substr(start, file.find('\n', start) - start));
    // The header and three events; the unchanged picture at iteration 33 adds no line.
    ASSERT_EQ(lines.size(), 4u);
    // The theme lists its colours in ANSI order, red second and blue fifth, and not in the order
    // of the PC palette, where blue is 1 and red is 4.
    EXPECT_EQ(lines[0],
        "{\"version\": 2, \"width\": 80, \"height\": 44, \"theme\": {\"fg\": \"#aaaaaa\", \"bg\": \"#000000\", "
        "\"palette\": \"#000000:#aa0000:#00aa00:#aa5500:#0000aa:#aa00aa:#00aaaa:#aaaaaa:#555555:#ff5555:#55ff55:"
        "#ffff55:#5555ff:#ff55ff:#55ffff:#ffffff\"}}");
    // The first event hides the cursor and opens a synchronized update, so a terminal that knows
    // mode 2026 shows the picture in one go.
    EXPECT_TRUE(lines[1].starts_with("[0.000000, \"o\", \"\\u001b[?25l\\u001b[?2026h")) << lines[1].substr(0, 60);
    // Event times are iterations divided by 250: 25 gives 0.1 seconds and, below, 775 gives 3.1.
    EXPECT_TRUE(lines[2].starts_with("[0.100000, \"o\", \"")) << lines[2].substr(0, 30);
    EXPECT_TRUE(lines[3].starts_with("[3.100000, \"o\", \"")) << lines[3].substr(0, 30);
    EXPECT_NE(lines[1].find("AsK"), std::string::npos);
    EXPECT_NE(lines[1].find("LoCaL"), std::string::npos);

    struct Case {
        std::string_view text;
        std::string_view json;
    };
    Case const escapes[] = {
        { "plain", "\"plain\"" },
        { "\x1b[0m", "\"\\u001b[0m\"" },
        { "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "\n\x7f", "\"\\u000a\\u007f\"" },
        { "\xe2\xa0\x81", "\"\xe2\xa0\x81\"" },
    };
    for (Case const& c : escapes)
        EXPECT_EQ(hosts::json_string(c.text), c.json);
}

}  // namespace
