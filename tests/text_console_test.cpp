// Text in the 8x8 cells: cursor moves and refusals, painting whole cells,
// the room check, line ends and the scroll of rows 1 to 42.
#include "display/dirty_region.h"
#include "display/font_8x8.h"
#include "display/run_time_error.h"
#include "display/text_console.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using display::TextConsole;

namespace {

// Prints through a TextConsole onto an in-memory surface, then reads back the pixels and the
// cursor. The fixture gives each test a fresh surface with one console on it; a test usually
// places the cursor with locate, optionally sets the colour, prints, and checks cells through
// test_support. The two PrintCharacterLine suites build pairs of surfaces instead and demand that
// a shortcut call leaves the same state as the longer route. Rows and columns count from 1, pixels
// from 0. The span made here only views the text, so the string must outlive it.
std::span<std::uint8_t const> bytes(std::string_view text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

struct TextFixture : testing::Test {
    // Must stay declared before the console, which is built from a reference to this surface:
    // members are constructed in order and destroyed in reverse.
    std::unique_ptr<display::GraphicsSurface> surface = test_support::intro_surface();
    TextConsole console { *surface };

    // Whether cell (row, column) shows exactly `byte` in `colour` on colour 0.
    bool cell_shows(int row, int column, std::uint8_t byte, std::uint8_t colour) const
    {
        return test_support::cell_shows(*surface, row, column, byte, colour);
    }

    bool row_is_blank(int row) const
    {
        for (int y = 8 * (row - 1); y < 8 * row; ++y)
            for (int x = 0; x < 640; ++x)
                if (surface->pixel(x, y) != 0)
                    return false;
        return true;
    }

    bool text_stands(int row, int column, std::string_view text, std::uint8_t colour) const
    {
        // Byte i is expected i columns to the right on the same row. The check never wraps, so a
        // text that runs over a row end has to be checked in two calls.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!cell_shows(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), colour))
                return false;
        return true;
    }
};

TEST_F(TextFixture, LocateAcceptsTheRegionAndTheLastRowOnly)
{
    struct Case {
        std::int16_t row;
        std::int16_t column;
        bool accepted;
    };
    // Row 43 is accepted although the scroll moves only rows 1 to 42. The refused cases sit just
    // past each edge, plus one negative row.
    for (Case const c : { Case { 43, 28, true }, Case { 1, 1, true }, Case { 42, 80, true }, Case { 44, 1, false },
             Case { 0, 1, false }, Case { 1, 0, false }, Case { 1, 81, false }, Case { -1, 5, false } }) {
        // A known position before each case, so that a refused call that moved the cursor anyway
        // would be noticed.
        console.locate(5, 5);
        try {
            // If a bad position is not refused, the expectation after this call fails; if a good
            // one is refused, the one in the handler does. Neither outcome can slip through.
            console.locate(c.row, c.column);
            EXPECT_TRUE(c.accepted) << c.row << "," << c.column;
            EXPECT_EQ(console.cursor_row(), c.row);
            EXPECT_EQ(console.cursor_column(), c.column);
        } catch (display::RunTimeError const& error) {
            EXPECT_FALSE(c.accepted) << c.row << "," << c.column;
            EXPECT_EQ(error.number(), display::RunTimeErrorNumber::illegal_function_call);
            // A refused call leaves the cursor where it was.
            EXPECT_EQ(console.cursor_row(), 5);
            EXPECT_EQ(console.cursor_column(), 5);
        }
    }
}

TEST_F(TextFixture, TextColourRange)
{
    // 7 comes last because the refusals below expect it to be still in force.
    for (std::int16_t const colour : { 0, 15, 7 }) {
        console.set_text_colour(colour);
        EXPECT_EQ(surface->foreground_colour(), colour);
    }
    for (std::int16_t const colour : { 16, -1, 255 }) {
        EXPECT_THROW(console.set_text_colour(colour), display::RunTimeError);
        EXPECT_EQ(surface->foreground_colour(), 7);
    }
}

TEST_F(TextFixture, OneByteDrawsOneCellAndEndsTheLine)
{
    console.locate(22, 15);
    console.set_text_colour(12);
    console.print_line(bytes("A"));
    EXPECT_TRUE(cell_shows(22, 15, 'A', 12));
    EXPECT_EQ(console.cursor_row(), 23);
    EXPECT_EQ(console.cursor_column(), 1);
    // The expected count is the number of set bits in the glyph's rows. Comparing it with the
    // whole surface also proves that nothing was lit outside the cell, which cell_shows alone
    // would not tell.
    int lit = 0;
    for (std::uint8_t const row : display::font_8x8['A'])
        lit += std::popcount(row);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), lit);
}

TEST(PrintCharacterLine, DoesWhatPrintLineDoesWithOneByte)
{
    // From the first, the banner's, the last and the two bottom rows (where
    // the line end scrolls), in the first and last columns, over a raster
    // with something in every row so that a scroll shows.
    for (std::int16_t const row : { 1, 22, 41, 42, 43 }) {
        for (std::int16_t const column : { 1, 2, 63, 79, 80 }) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            auto plain_surface = test_support::intro_surface();
            auto fast_surface = test_support::intro_surface();
            for (int y = 1; y < 329; y += 3) {
                plain_surface->plot_point(static_cast<float>(y * 2), static_cast<float>(y), 15);
                fast_surface->plot_point(static_cast<float>(y * 2), static_cast<float>(y), 15);
            }
            TextConsole plain { *plain_surface };
            TextConsole fast { *fast_surface };
            for (TextConsole* console : { &plain, &fast }) {
                console->locate(row, column);
                console->set_text_colour(11);
            }
            std::uint8_t const byte[] = { 0xB3 };
            plain.print_line(byte);
            fast.print_character_line(0xB3);
            EXPECT_EQ(fast.cursor_row(), plain.cursor_row());
            EXPECT_EQ(fast.cursor_column(), plain.cursor_column());
            // Compared inside EXPECT_TRUE, so a mismatch reports a plain false instead of printing
            // two whole rasters.
            EXPECT_TRUE(fast_surface->pixels() == plain_surface->pixels());
        }
    }
}

// The banner's one call: what locate, set_text_colour and
// print_character_line do one after the other, refusals included (a bad
// colour is refused after the cursor has moved), in both grids, from the
// rows where the line end moves on, scrolls, or comes back from the last row.
TEST(PrintCharacterLineAt, DoesWhatTheThreeCallsDo)
{
    struct Call {
        std::int16_t row, column, colour;
    };
    // No outcome is written down here: the three separate calls are the reference, so the same
    // list serves both grids even where a row exists in only one of them.
    std::vector<Call> const calls {
        { 1, 1, 11 },
        { 22, 15, 1 },
        { 22, 63, 15 },
        { 41, 80, 0 },
        { 42, 2, 7 },
        { 43, 79, 12 },
        { 24, 80, 9 },
        { 25, 1, 3 },
        { 0, 5, 11 },
        { 44, 5, 11 },
        { 22, 0, 11 },
        { 22, 81, 11 },
        { 22, 5, -1 },
        { 22, 5, 16 },
    };
    for (std::int16_t const rows : { std::int16_t { 43 }, std::int16_t { 25 } }) {
        for (Call const& c : calls) {
            SCOPED_TRACE(testing::Message()
                << rows << " rows: row " << c.row << ", column " << c.column << ", colour " << c.colour);
            auto apart_surface = test_support::intro_surface();
            auto together_surface = test_support::intro_surface();
            display::DirtyRegion apart_region;
            display::DirtyRegion together_region;
            TextConsole apart { *apart_surface };
            TextConsole together { *together_surface };
            // Both surfaces get the same grid first and the same dots after it, so any later
            // difference comes from the calls under test.
            for (display::GraphicsSurface* const surface : { apart_surface.get(), together_surface.get() }) {
                surface->set_text_size(80, rows);
                for (int y = 1; y < 329; y += 3)
                    surface->plot_point(static_cast<float>(y * 2), static_cast<float>(y), 15);
            }
            apart_surface->attach_dirty_region(&apart_region);
            together_surface->attach_dirty_region(&together_region);
            // Emptied after the set-up drawing, so that the rectangles compared below come from
            // the calls alone.
            apart_region.clear();
            together_region.clear();
            bool apart_refused = false;
            bool together_refused = false;
            // The first refusal skips the calls after it. With row 0 the colour is never set; with
            // colour 16 the cursor already stands at row 22, column 5, but nothing is printed. The
            // single call has to stop at the same points.
            try {
                apart.locate(c.row, c.column);
                apart.set_text_colour(c.colour);
                apart.print_character_line(0xB3);
            } catch (display::RunTimeError const&) {
                apart_refused = true;
            }
            try {
                together.print_character_line_at(c.row, c.column, c.colour, 0xB3);
            } catch (display::RunTimeError const&) {
                together_refused = true;
            }
            EXPECT_EQ(together_refused, apart_refused);
            EXPECT_EQ(together.cursor_row(), apart.cursor_row());
            EXPECT_EQ(together.cursor_column(), apart.cursor_column());
            EXPECT_EQ(together_surface->foreground_colour(), apart_surface->foreground_colour());
            // Equal pixels are not enough: the number of recorded changes must match too, and the
            // dirty rectangles must be the same ones in the same order.
            EXPECT_EQ(together_surface->change_count(), apart_surface->change_count());
            EXPECT_TRUE(std::ranges::equal(together_region.rectangles(), apart_region.rectangles()));
            EXPECT_TRUE(together_surface->pixels() == apart_surface->pixels());
        }
    }
}

TEST_F(TextFixture, EmptyTextOnlyEndsTheLine)
{
    console.locate(22, 40);
    console.print_line({});
    EXPECT_EQ(console.cursor_row(), 23);
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST_F(TextFixture, GlyphReplacesEverythingInItsCell)
{
    // Stars and a block in the cell at row 22, column 15 (pixels 112..119, 168..175).
    surface->raster_for_text()[168 * 640 + 112] = 15;
    surface->raster_for_text()[175 * 640 + 119] = 8;
    console.locate(22, 15);
    console.set_text_colour(3);
    console.print_line(bytes("-"));
    EXPECT_TRUE(cell_shows(22, 15, '-', 3));
    // Colour 0 blanks the whole cell.
    console.locate(22, 15);
    console.set_text_colour(0);
    console.print_line(bytes("\xDB"));
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST_F(TextFixture, TextIgnoresViewportAndLastPoint)
{
    display::PixelPoint const last = surface->last_point();
    console.locate(43, 1);  // below the viewport
    console.print_line(bytes("\xDB"));
    // No colour was set, so 15 is the one the surface starts with. The line end on row 43 scrolls
    // the rows above, and the block must still be in place afterwards.
    EXPECT_TRUE(cell_shows(43, 1, 0xDB, 15));
    EXPECT_EQ(surface->last_point(), last);
}

TEST_F(TextFixture, CreditLineSequenceScrollsTwice)
{
    std::string const first(50, 'x');
    std::string const second(23, 'y');
    console.locate(42, 15);
    console.set_text_colour(1);
    console.print_line(bytes(first));
    // After the first line end the text has moved up to row 41.
    EXPECT_TRUE(text_stands(41, 15, first, 1));
    EXPECT_TRUE(row_is_blank(42));
    // The second line end, on row 43, scrolls rows 1 to 42 again: the first text goes from row 41
    // to 40, the second stays on row 43, and the cursor ends on row 42.
    console.locate(43, 28);
    console.set_text_colour(15);
    console.print_line(bytes(second));
    EXPECT_TRUE(text_stands(40, 15, first, 1));
    EXPECT_TRUE(row_is_blank(41));
    EXPECT_TRUE(row_is_blank(42));
    EXPECT_TRUE(text_stands(43, 28, second, 15));
    EXPECT_EQ(console.cursor_row(), 42);
    EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(TextFixture, TextThatDoesNotFitStartsOnTheNextRow)
{
    std::string const text(60, 'z');
    console.locate(10, 30);
    console.print_line(bytes(text));
    // 51 columns were left: the line is ended first.
    EXPECT_TRUE(row_is_blank(10));
    EXPECT_TRUE(text_stands(11, 1, text, 15));
    EXPECT_EQ(console.cursor_row(), 12);
}

TEST_F(TextFixture, LongTextFromColumnOneWraps)
{
    // From column 1 the text is not moved to a fresh row, though 100 bytes exceed 80 columns.
    // Bytes 0 to 79 fill row 10 and the other 20 go to row 11, where the B at index 80 marks the
    // first cell.
    std::string text(100, 'a');
    text[80] = 'B';
    console.locate(10, 1);
    console.print_line(bytes(text));
    EXPECT_TRUE(text_stands(10, 1, text.substr(0, 80), 15));
    EXPECT_TRUE(text_stands(11, 1, text.substr(80), 15));
    EXPECT_TRUE(cell_shows(11, 1, 'B', 15));
    EXPECT_EQ(console.cursor_row(), 12);
    EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(TextFixture, ScrollMovesStarsTooAndLeavesRowFortyThreeAlone)
{
    auto& pixels = surface->raster_for_text();
    pixels[8 * 640 + 5] = 15;  // row 2
    pixels[0 * 640 + 6] = 8;  // row 1: scrolls away
    pixels[336 * 640 + 7] = 9;  // row 43
    pixels[345 * 640 + 8] = 10;  // below the grid
    console.scroll_text_up();
    EXPECT_EQ(surface->pixel(5, 0), 15);
    EXPECT_EQ(surface->pixel(5, 8), 0);
    EXPECT_EQ(surface->pixel(6, 0), 0);
    EXPECT_EQ(surface->pixel(7, 336), 9);
    EXPECT_EQ(surface->pixel(8, 345), 10);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 3);
}

TEST_F(TextFixture, ModeAndSizeChangesHomeTheCursor)
{
    console.locate(30, 30);
    // The change is made on the surface, not through the console, yet the console's cursor must
    // follow it.
    surface->set_text_size(80, 25);
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.cursor_column(), 1);
    console.locate(20, 4);
    surface->clear_screen();  // no viewport after the size change: the cursor goes home
    EXPECT_EQ(console.cursor_row(), 1);
    surface->set_viewport(0, 0, 100, 100);
    console.locate(20, 4);
    surface->clear_screen();  // with a viewport the cursor stays
    EXPECT_EQ(console.cursor_row(), 20);
    EXPECT_EQ(console.cursor_column(), 4);
}

TEST_F(TextFixture, FourteenPixelCellsClearBelowTheGlyph)
{
    surface->set_text_size(80, 25);
    surface->raster_for_text()[13 * 640 + 3] = 15;
    console.locate(1, 1);
    console.print_line(bytes("\xDB"));
    EXPECT_EQ(surface->pixel(3, 7), 15);
    EXPECT_EQ(surface->pixel(3, 13), 0);
}

TEST_F(TextFixture, PaintGlyphStaysOnTheGrid)
{
    // Off the grid or outside the palette is refused before anything is painted.
    struct Case {
        std::int16_t row;
        std::int16_t column;
        std::uint8_t colour;
    };
    // Each case breaks exactly one limit; the last has a valid cell, so only its colour can be the
    // reason for the refusal.
    for (Case const c :
        { Case { 44, 1, 15 }, Case { 0, 1, 15 }, Case { 1, 81, 15 }, Case { 1, 0, 15 }, Case { 1, 1, 16 } }) {
        EXPECT_THROW(console.paint_glyph(0xDB, c.row, c.column, c.colour), display::RunTimeError)
            << c.row << "," << c.column << " colour " << int { c.colour };
    }
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
    // The bottom right cell, the furthest one still accepted.
    console.paint_glyph(0xDB, 43, 80, 15);
    EXPECT_TRUE(cell_shows(43, 80, 0xDB, 15));
}

}  // namespace
