/*
 * Tests the terminal code's still output: raster cells turned into characters and colours, the
 * ANSI stream with its SAUCE record, and the text picture in 24-bit colour. The stream is not
 * compared byte for byte. play() interprets it into an 80 by 43 grid and expected_grid() builds
 * the same grid straight from ansi_art_cell(), so the encoder stays free in its choice of escape
 * sequences. What a cell turns into is pinned separately, by small hand-painted rasters and by the
 * intro's known texts.
 */
#include "hosts/terminal_picture/ansi_art.h"

#include "intro/banner_typer.h"
#include "intro/intro_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::terminal::ansi_art;
using hosts::terminal::ansi_art_cell;
using hosts::terminal::AnsiArtCell;
using test_support::paint_glyph;
using test_support::set_pixel;

constexpr auto const& palette = display::default_palette;

// Builds a new raster from the one inside a temporary IntroRun. The run is gone at the end of the
// statement, so the caller must own its picture rather than refer to the run's.
std::unique_ptr<display::Raster> intro_raster(int iterations)
{
    return std::make_unique<display::Raster>(test_support::IntroRun(iterations).raster());
}

using Grid = std::array<AnsiArtCell, 80 * 43>;

// Plays the ANSI art part of a file as a PC's ANSI driver does (the cursor
// moves to the next line as soon as column 80 is written) or as a terminal
// that holds the wrap until the next character does.
Grid play(std::string_view art, bool wrap_at_once)
{
    Grid grid {};
    int row = 0;
    int column = 0;
    // Set only when wrap_at_once is false: column 80 has been written and the move to the next row
    // waits for another character.
    bool pending = false;
    std::uint8_t colour = 7;
    for (std::size_t i = 0; i < art.size(); ++i) {
        auto const byte = static_cast<std::uint8_t>(art[i]);
        if (byte == 0x1B) {
            EXPECT_EQ(art[i + 1], '[');
            std::size_t const end = art.find('m', i);
            EXPECT_NE(end, std::string_view::npos);
            std::string_view parameters = art.substr(i + 2, end - i - 2);
            int bold = 0;
            // Bold and foreground start afresh for each sequence, so a sequence is read as a
            // complete colour. If no foreground is given, -1 & 7 is 7, and a lone 1 comes out as 7
            // + 8 = 15.
            int foreground = -1;
            while (!parameters.empty()) {
                std::size_t const semicolon = parameters.find(';');
                int const value = std::stoi(std::string(parameters.substr(0, semicolon)));
                if (value == 0) {
                    bold = 0;
                    foreground = 7;
                } else if (value == 1) {
                    bold = 8;
                } else {
                    EXPECT_TRUE(value >= 30 && value <= 37) << value;
                    foreground = value - 30;
                }
                parameters = semicolon == std::string_view::npos ? "" : parameters.substr(semicolon + 1);
            }
            // ANSI numbers red 1 and blue 4, the PC the other way round, and bold adds 8. For
            // 0;1;34 the foreground is 4, pc_colour[4] is 1, and the colour is 1 + 8 = 9.
            constexpr std::array<std::uint8_t, 8> pc_colour = { 0, 4, 2, 6, 1, 5, 3, 7 };
            colour = static_cast<std::uint8_t>(pc_colour[static_cast<std::size_t>(foreground & 7)] + bold);
            // Continue from the 'm'; the loop's ++i then steps past it.
            i = end;
        } else if (byte == '\r') {
            // A carriage return drops a held wrap without moving down. After a full row, CR LF
            // therefore goes down one row when the wrap is held but two when it was taken at once,
            // which is why the same art is played both ways.
            column = 0;
            pending = false;
        } else if (byte == '\n') {
            ++row;
            pending = false;
        } else {
            EXPECT_GE(byte, 0x20) << "a control byte in the picture";
            if (pending) {
                pending = false;
                ++row;
                column = 0;
            }
            EXPECT_LT(row, 43);
            // EXPECT_LT reports but does not stop the function, so the break keeps the write below
            // inside the grid.
            if (row >= 43)
                break;
            // A blank shows no foreground, so its colour is stored as 0 here and in
            // expected_grid(). The encoder may then leave whatever colour is current when it
            // writes spaces.
            grid[static_cast<std::size_t>(row * 80 + column)] = { byte, byte == ' ' ? std::uint8_t { 0 } : colour };
            if (++column == 80) {
                if (wrap_at_once) {
                    ++row;
                    column = 0;
                } else {
                    column = 79;
                    pending = true;
                }
            }
        }
    }
    return grid;
}

Grid expected_grid(display::Raster const& raster)
{
    Grid grid {};
    for (int row = 0; row < 43; ++row) {
        for (int column = 0; column < 80; ++column) {
            AnsiArtCell cell = ansi_art_cell(raster, palette, row, column);
            if (cell.code == ' ')
                cell.colour = 0;
            grid[static_cast<std::size_t>(row * 80 + column)] = cell;
        }
    }
    return grid;
}

// Goes from the last byte down, so the first byte ends up lowest: 2B 00 gives 43.
std::uint32_t little_endian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

TEST(AnsiArt, TheSauceRecordDescribesThePicture)
{
    auto const raster = intro_raster(100);
    std::string const file = ansi_art(*raster, palette, "a title longer than the thirty-five bytes it may have");
    // The offsets below count back from the end. With a shorter file the unsigned subtraction
    // would wrap, so the test has to stop here.
    ASSERT_GT(file.size(), hosts::terminal::sauce_size + 1);
    std::string_view const sauce = std::string_view(file).substr(file.size() - 128);
    EXPECT_EQ(file[file.size() - 129], '\x1a') << "the end-of-file byte before the record";
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    EXPECT_EQ(sauce.substr(7, 35), "a title longer than the thirty-five");
    // The recorded size leaves out the 128-byte record and the one end-of-file byte before it, 129
    // bytes together.
    EXPECT_EQ(little_endian(sauce.substr(90, 4)), file.size() - 129) << "the size of the picture";
    EXPECT_EQ(sauce[94], 1) << "character data";
    EXPECT_EQ(sauce[95], 1) << "ANSi";
    EXPECT_EQ(little_endian(sauce.substr(96, 2)), 80u);
    EXPECT_EQ(little_endian(sauce.substr(98, 2)), 43u);
    EXPECT_EQ(sauce[104], 0) << "no comments";
    EXPECT_EQ(sauce[105], 0x0A) << "8-pixel letters, legacy aspect";
    // The length 22 is given because a view made from the bare literal would end at the first zero
    // byte. The name's 9 bytes and 13 zeros fill the field.
    EXPECT_EQ(sauce.substr(106), std::string_view("IBM EGA43\0\0\0\0\0\0\0\0\0\0\0\0\0", 22));
    EXPECT_EQ(file.find('\x1a'), file.size() - 129) << "no early end-of-file byte";
}

TEST(AnsiArt, ThePicturePlaysBackCellForCell)
{
    // A row filled to column 80 and an empty row after it, and a row whose
    // last cell holds a star: where a driver that wraps at once and a
    // terminal that holds the wrap could part ways.
    auto filled = std::make_unique<display::Raster>();
    // Colours run from 1 to 15 and never reach 0, so all 80 cells are visible, and the colour
    // changes at every cell.
    for (int column = 0; column < 80; ++column)
        paint_glyph(*filled, static_cast<std::uint8_t>('A' + column % 26), 3, column,
            static_cast<std::uint8_t>(column % 15 + 1));
    // x = 639, y = 80 falls in row 10, column 79, counted from 0. The next pixel, at x = 635, y =
    // 338, falls in row 42, column 79, the picture's very last cell.
    set_pixel(*filled, 79 * 8 + 7, 10 * 8, 15);
    set_pixel(*filled, 79 * 8 + 3, 42 * 8 + 2, 8);

    struct Case {
        char const* what;
        std::unique_ptr<display::Raster> raster;
    };
    // A plain array, since the rasters can only be moved and a vector's initializer list would
    // have to copy them.
    Case cases[] = {
        { "the set-up", intro_raster(0) },
        { "a minute", intro_raster(15'000) },
        { "eight minutes", intro_raster(120'000) },
        { "full rows", std::move(filled) },
    };
    for (Case const& c : cases) {
        std::string const file = ansi_art(*c.raster, palette, "");
        std::string_view const art = std::string_view(file).substr(0, file.size() - 129);
        Grid const expected = expected_grid(*c.raster);
        EXPECT_EQ(play(art, true), expected) << c.what << ", wrapping at once";
        EXPECT_EQ(play(art, false), expected) << c.what << ", holding the wrap";
    }
}

TEST(AnsiArt, TheIntrosTextIsItsBytes)
{
    auto const raster = intro_raster(15'000);
    std::string line_1;
    std::string banner;
    // Row 39 and column 14 count from 0; on the text console, which counts from 1, this is row 40,
    // column 15.
    for (std::size_t i = 0; i < intro::credit_line_1.size(); ++i)
        line_1 += static_cast<char>(ansi_art_cell(*raster, palette, 39, 14 + int(i)).code);
    for (std::size_t i = 0; i < intro::banner.size(); ++i)
        banner += static_cast<char>(ansi_art_cell(*raster, palette, 21, 14 + int(i)).code);
    EXPECT_EQ(line_1, intro::credit_line_1);
    EXPECT_EQ(banner, intro::banner) << "the bars are 0xB3 again";
    EXPECT_EQ(ansi_art_cell(*raster, palette, 39, 14), (AnsiArtCell { 'A', 1 }));
}

TEST(AnsiArt, StarsAndOtherCellsAreDotsAndBlocks)
{
    struct Case {
        char const* what;
        std::vector<std::array<int, 3>> pixels;  // x, y, colour
        AnsiArtCell shown;
    };
    std::vector<std::array<int, 3>> top_half;
    std::vector<std::array<int, 3>> right_half;
    // 32 pixels each: the top half takes x 0 to 7 and y 0 to 3, the right half x 4 to 7 and y 0 to
    // 7.
    for (int i = 0; i < 32; ++i) {
        top_half.push_back({ i % 8, i / 8, 7 });
        right_half.push_back({ 4 + i % 4, i / 4, 7 });
    }
    // One stray pixel of colour 8 in the lower half, which must change neither the block chosen
    // nor its colour.
    top_half.push_back({ 0, 7, 8 });
    Case const cases[] = {
        { "a lone star in a corner", { { 0, 0, 15 } }, { 0xFA, 15 } },
        { "two stars, the brighter colour", { { 6, 6, 8 }, { 1, 1, 15 } }, { 0xFA, 15 } },
        { "the top half and a star", top_half, { 0xDF, 7 } },
        { "the right half", right_half, { 0xDE, 7 } },
    };
    for (Case const& c : cases) {
        auto raster = std::make_unique<display::Raster>();
        // Offsets the pixels into the cell at row 2, column 5, whose top left corner is x = 40, y
        // = 16.
        for (auto const& [x, y, colour] : c.pixels)
            set_pixel(*raster, 8 * 5 + x, 8 * 2 + y, static_cast<std::uint8_t>(colour));
        EXPECT_EQ(ansi_art_cell(*raster, palette, 2, 5), c.shown) << c.what;
    }
    // A control byte's glyph, which an ANSI driver would act on, is drawn as
    // the nearest block; the same glyph's printable twin is itself.
    auto raster = std::make_unique<display::Raster>();
    paint_glyph(*raster, 0x08, 1, 1, 9);  // inverse bullet: nearly a full block
    paint_glyph(*raster, 0xDB, 1, 2, 9);
    EXPECT_EQ(ansi_art_cell(*raster, palette, 1, 1), (AnsiArtCell { 0xDB, 9 }));
    EXPECT_EQ(ansi_art_cell(*raster, palette, 1, 2), (AnsiArtCell { 0xDB, 9 }));
}

TEST(PictureText, LinesOfTheCellPictureIn24BitColour)
{
    auto const raster = intro_raster(15'000);
    std::string const text = hosts::terminal::picture_text(*raster, palette);
    hosts::terminal::Picture picture;
    hosts::terminal::render_picture(*raster, palette, true, picture);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t const end = text.find('\n', start);
        // Must stop the test: with npos, end + 1 is 0 and the loop would start over from the first
        // line for ever.
        ASSERT_NE(end, std::string::npos) << "the last line is ended";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 44u);
    for (int row = 0; row < 44; ++row) {
        std::string const& line = lines[static_cast<std::size_t>(row)];
        EXPECT_TRUE(line.starts_with("\x1b[0m\x1b[48;2;0;0;0m")) << row;
        EXPECT_TRUE(line.ends_with("\x1b[0m")) << row;
        // The characters, each after the colour the cell renderer gives it.
        std::string expected = "\x1b[0m\x1b[48;2;0;0;0m";
        // Starts at -1 on each line because the line's opening reset drops the colour of the line
        // before, so the first visible character needs its own sequence.
        int colour = -1;
        for (int column = 0; column < 80; ++column) {
            hosts::terminal::Cell const cell = picture[static_cast<std::size_t>(row * 80 + column)];
            // Blanks cause no colour change. Words of one colour with spaces between them thus
            // stay in one run, as the credit line searched for at the end of the test needs.
            if (cell.character != U' ' && cell.colour != colour) {
                expected += "\x1b["
                    + hosts::terminal::sgr_colour(hosts::terminal::ColourDepth::direct24, palette, cell.colour, false)
                    + "m";
                colour = cell.colour;
            }
            hosts::terminal::append_utf8(expected, cell.character);
        }
        EXPECT_EQ(line, expected + "\x1b[0m") << row;
    }
    EXPECT_NE(lines[39].find("\x1b[38;2;0;0;170mAsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo"), std::string::npos)
        << lines[39];
}

}  // namespace
