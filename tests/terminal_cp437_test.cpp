// The cell picture on screens of every size, and in code page 437 for
// ANSI-BBS terminals: the frames are read back by a strict model of such a
// terminal, which knows only cursor position, SGR, erase and cursor
// hide/show, and takes a write into the last cell of the last row as the
// fault it is there (it scrolls the screen). And the terminal host on a link
// of the caller's (a socket) instead of the local terminal.
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal_picture/screen_layout.h"
#include "hosts/terminal_picture/terminal_renderer.h"

#include "intro/banner_typer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using hosts::terminal::Cell;
using hosts::terminal::Charset;
using hosts::terminal::ColourDepth;
using hosts::terminal::FrameWriter;
using hosts::terminal::Picture;
using hosts::terminal::screen_layout;
using hosts::terminal::ScreenLayout;
using hosts::terminal::ScreenSize;

// The picture's cells hold colour numbers, and this one palette, bound by reference and not
// copied, goes to each FrameWriter made below.
constexpr auto const& palette = display::default_palette;

// The PC colour's ANSI number (red and blue swap places).
constexpr std::array<int, 8> ansi_number = { 0, 4, 2, 6, 1, 5, 3, 7 };

// A terminal that knows what every ANSI-BBS terminal knows and nothing
// more. Whatever else it is sent is a fault.
struct BbsScreen {
    // The defaults are what an erased cell shows and what SGR 0 sets: a blank in colour 7, not
    // bold. The background is not kept per cell, because print() checks it as the character
    // arrives.
    struct Shown {
        std::uint8_t byte = ' ';
        int foreground = 7;
        bool bold = false;
    };

    // The cells start blank, as on a terminal just cleared. A test that needs old contents on the
    // screen fills them itself before feeding a frame.
    BbsScreen(int columns_, int rows_)
        : columns(columns_)
        , rows(rows_)
        , cells(static_cast<std::size_t>(columns_ * rows_))
    {
    }

    int columns;
    int rows;
    // Row after row, so the cell at r, c is number r * columns + c: on 80 columns, row 2 column 14
    // is cell 174.
    std::vector<Shown> cells;
    // Faults are gathered, not asserted on the spot, so one feed() reports all it met and the test
    // can add the screen size to the message. They stay until the test clears them.
    std::vector<std::string> faults;
    // 0-based; the cursor is not where a program may count on after a
    // character in the last column.
    int row = 0;
    int column = 0;
    // print() drops this after a character in the last column, where terminals differ on whether
    // the cursor waits or wraps. CSI H is what sets it again.
    bool position_known = true;
    int foreground = 7;
    bool bold = false;
    // -1: the terminal's default, which need not be black.
    int background = -1;
    // Borrowed, so the set must outlive the screen. With no set given, any byte from 0x80 up is a
    // fault.
    std::set<std::uint8_t> const* allowed_high_bytes = nullptr;

    Shown const& at(int r, int c) const { return cells[static_cast<std::size_t>(r * columns + c)]; }

    void fault(std::string what) { faults.push_back(std::move(what)); }

    // Erasing fills with the current background on many terminals, so SGR 40 must come before the
    // erase. The default background, -1, counts as a fault here even on a new screen. The cursor
    // stays where it was.
    void clear()
    {
        if (background != 0)
            fault("a clear not in black");
        std::fill(cells.begin(), cells.end(), Shown {});
    }

    // Takes one whole sequence from feed(): the text between the bracket and the final byte, and
    // the final byte itself. What it changes here is what print() later stores and checks.
    void control(std::string_view parameters, char final_byte)
    {
        // This comes before the check for digits, which the question mark of ?25 would fail.
        // Hiding or showing the cursor changes nothing the model keeps.
        if (final_byte == 'h' || final_byte == 'l') {
            if (parameters != "?25")
                fault("private mode " + std::string(parameters) + final_byte);
            return;
        }
        if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
            fault("parameters " + std::string(parameters));
            return;
        }
        // Starting with one zero makes an empty parameter list read as 0, so a bare CSI m is a
        // reset. For 1;31 the first number grows to 1, the semicolon adds a new 0, and that grows
        // to 31.
        std::vector<int> numbers { 0 };
        bool given = false;
        for (char const c : parameters) {
            if (c == ';') {
                numbers.push_back(0);
            } else {
                numbers.back() = numbers.back() * 10 + (c - '0');
                given = true;
            }
        }
        switch (final_byte) {
        case 'H':
            // Positions are sent 1-based, and a missing or zero number means 1. So 4;15 becomes
            // row 3, column 14, and a CSI H without numbers goes to the top left corner.
            row = std::max(1, numbers[0]) - 1;
            column = std::max(1, numbers.size() > 1 ? numbers[1] : 1) - 1;
            if (row >= rows || column >= columns)
                fault("cursor moved off the screen");
            position_known = true;
            break;
        case 'm':
            // The numbers take effect from left to right, so a reset must stand before what it
            // should not undo: 0;1;40;33 ends bold, yellow on black, while 1;40;33;0 would end
            // with the defaults.
            for (int const n : numbers) {
                if (n == 0) {
                    foreground = 7;
                    bold = false;
                    // A reset also gives up the black background, so a writer that resets must
                    // send 40 again before its next visible character or erase.
                    background = -1;
                } else if (n == 1) {
                    bold = true;
                } else if (n >= 30 && n <= 37) {
                    foreground = n - 30;
                } else if (n == 40) {
                    // Black is the one background accepted. The bright foregrounds 90 to 97 are
                    // faults as well, which leaves bold as the way to the upper eight colours.
                    background = 0;
                } else {
                    fault("SGR " + std::to_string(n));
                }
            }
            break;
        case 'J':
            // Other erase modes are recorded as faults, but the model clears the whole screen for
            // them too and goes on.
            if (numbers[0] != 2)
                fault("erase in display " + std::to_string(numbers[0]));
            clear();
            break;
        case 'K':
            if (numbers.size() > 1 || numbers[0] > 2)
                fault("erase in line " + std::string(parameters));
            break;
        default:
            fault(std::string("CSI ") + std::string(parameters) + final_byte);
        }
        (void)given;
    }

    // Stores one character at the cursor in the current colours and moves right. Most faults are
    // noted and the cell is written all the same, so the comparison with the picture still has
    // something to work on.
    void print(std::uint8_t byte)
    {
        if (byte >= 0x80 && (!allowed_high_bytes || allowed_high_bytes->count(byte) == 0))
            fault("byte " + std::to_string(byte) + " is no letter or mark of the picture");
        // This one returns early because column now equals columns: the index would be the first
        // cell of the next row or, on the last row, past the end of cells.
        if (!position_known) {
            fault("a character after the last column without a cursor position");
            return;
        }
        if (row == rows - 1 && column == columns - 1)
            fault("the last cell of the last row written");
        // A blank shows no foreground, so it may go out on the default background. Anything
        // visible needs an earlier SGR 40.
        if (byte != ' ' && background != 0)
            fault("a character not on black");
        cells[static_cast<std::size_t>(row * columns + column)] = { byte, foreground, bold };
        if (++column == columns)
            position_known = false;
    }

    // Reads a frame as the terminal would. Cursor, colours and cells carry over to the next call,
    // but a sequence cut off at the end does not: each call must hold whole sequences.
    void feed(std::string_view bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            auto const byte = static_cast<std::uint8_t>(bytes[i]);
            if (byte == 0x1b) {
                // Just the ESC is skipped, so the byte after it is then judged as an ordinary
                // character.
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    fault("ESC not followed by [");
                    continue;
                }
                // The final byte is the first one from 0x40 to 0x7e. In ESC [4;15H with ESC at i,
                // end stops at i + 6 and the parameters are the four bytes from i + 2.
                std::size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e))
                    ++end;
                if (end >= bytes.size()) {
                    fault("a sequence cut short");
                    return;
                }
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                // The loop's own step then moves past the final byte, which would otherwise be
                // printed as a letter.
                i = end;
            } else if (byte < 0x20 || byte == 0x7f) {
                // Carriage return, line feed and backspace are faults too, so a frame has to move
                // about by cursor positions alone.
                fault("control byte " + std::to_string(byte));
            } else {
                print(byte);
            }
        }
    }
};

// The set is a few fixed codes plus the high bytes found in the intro's own texts, so a changed
// banner or credit line needs no change here. The casts matter where char is signed: there a high
// byte is negative and would fail the comparison with 0x80.
std::set<std::uint8_t> picture_high_bytes()
{
    std::set<std::uint8_t> bytes = { 0xFA, 0xF9, 0xDF, 0xDC, 0xDD, 0xDE, 0xDB };
    for (std::string_view const text : { intro::banner, intro::credit_line_1, intro::credit_line_2 }) {
        for (char const c : text) {
            if (static_cast<std::uint8_t>(c) >= 0x80)
                bytes.insert(static_cast<std::uint8_t>(c));
        }
    }
    return bytes;
}

std::string joined(std::vector<std::string> const& faults)
{
    std::string text;
    for (std::string const& fault : faults)
        text += fault + "; ";
    return text;
}

// Compares what the model shows with the picture at the place the layout
// gives it; the last cell of the last row stays empty.
void expect_screen_shows(BbsScreen const& screen, Picture const& picture, std::string const& where)
{
    // For the screens large enough to hold a picture; the message on smaller ones is compared by
    // the resizing test itself.
    ScreenLayout const layout = screen_layout({ screen.columns, screen.rows });
    int wrong = 0;
    for (int r = 0; r < screen.rows; ++r) {
        for (int c = 0; c < screen.columns; ++c) {
            // On 80x25 the window starts at picture row 18, so screen row 0 maps to 18. On 132x50
            // the picture starts at screen row 3 and column 26, so that cell maps to 0, 0. Outside
            // the picture these can be negative or too large, so they are used as an index only
            // once inside is true.
            int const picture_row = r - layout.top + layout.first_row;
            int const picture_column = c - layout.left;
            bool const inside = r >= layout.top && r < layout.top + layout.row_count && picture_column >= 0
                && picture_column < hosts::terminal::picture_columns;
            bool const last_cell = r == screen.rows - 1 && c == screen.columns - 1;
            Cell const expected = inside && !last_cell
                ? picture[static_cast<std::size_t>(picture_row * hosts::terminal::picture_columns + picture_column)]
                : Cell {};
            BbsScreen::Shown const& shown = screen.at(r, c);
            // A blank matches in any colour, as its foreground cannot be seen. For the rest,
            // colour 14 has the low bits 6, which is ANSI 3, and is at least 8, so it must show as
            // 3 with bold.
            bool const same = shown.byte == expected.character
                && (expected.character == ' '
                    || (shown.foreground == ansi_number[expected.colour & 7] && shown.bold == (expected.colour >= 8)));
            // The count goes up for every wrong cell but only the first three are described; a
            // picture shifted by one row would otherwise print thousands of messages.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << where << ": screen row " << r + 1 << " column " << c + 1 << " shows "
                              << int { shown.byte } << " instead of " << static_cast<int>(expected.character)
                              << " in colour " << int { expected.colour };
        }
    }
    EXPECT_EQ(wrong, 0) << where;
}

TEST(ScreenLayouts, WhereThePictureGoesOnEachSize)
{
    struct Case {
        ScreenSize screen;
        ScreenLayout layout;
    };
    // From 24 to 43 rows the window ends at grid row 43: 18 + 25, 19 + 24 and 13 + 30 all make 43.
    // From 44 rows the whole picture fits and is centred, halves rounded down: (50 - 44) / 2 is 3,
    // (132 - 80) / 2 is 26, and 81x45 gives 0 and 0.
    Case const cases[] = {
        { { 80, 43 }, { .first_row = 0, .row_count = 43 } },
        { { 80, 25 }, { .first_row = 18, .row_count = 25 } },
        { { 80, 24 }, { .first_row = 19, .row_count = 24 } },
        { { 80, 30 }, { .first_row = 13, .row_count = 30 } },
        { { 80, 44 }, { .first_row = 0, .row_count = 44 } },
        { { 132, 50 }, { .first_row = 0, .row_count = 44, .top = 3, .left = 26 } },
        { { 81, 45 }, { .first_row = 0, .row_count = 44, .top = 0, .left = 0 } },
        { { 100, 25 }, { .first_row = 18, .row_count = 25, .left = 10 } },
        { { 79, 24 }, { .too_small = true } },
        { { 80, 23 }, { .too_small = true } },
        { { 0, 0 }, { .too_small = true } },
    };
    for (Case const& c : cases) {
        ScreenLayout const layout = screen_layout(c.screen);
        EXPECT_EQ(layout, c.layout) << c.screen.columns << "x" << c.screen.rows << ": rows " << layout.first_row << "+"
                                    << layout.row_count << " at " << layout.top << "," << layout.left;
        // A layout that is too small places no picture, so the bounds below say nothing about it.
        if (layout.too_small)
            continue;
        // The banner (grid row 22) and both credit lines (40 and 43) are
        // always on the screen.
        for (int const grid_row : { 22, 40, 43 }) {
            // Grid rows count from 1 and first_row from 0, hence the minus one. On 80x24 the
            // window covers grid rows 20 to 43, so row 43 just fits.
            EXPECT_LE(layout.first_row, grid_row - 1) << c.screen.columns << "x" << c.screen.rows;
            EXPECT_GE(layout.first_row + layout.row_count, grid_row) << c.screen.columns << "x" << c.screen.rows;
        }
        EXPECT_LE(layout.top + layout.row_count, c.screen.rows);
        EXPECT_LE(layout.left + hosts::terminal::picture_columns, c.screen.columns);
    }
}

TEST(ScreenLayouts, UnicodeFramesGoWhereTheLayoutPutsThem)
{
    struct Case {
        ScreenSize screen;
        std::string_view position;  // of the banner's first cell
    };
    // The cell is at picture row 21, column 14, both from 0. On 80x25 it goes to row 21 - 18 + 1 =
    // 4; on 132x50 to row 21 + 3 + 1 = 25 and column 14 + 26 + 1 = 41.
    Case const cases[] = {
        { { 80, 44 }, "\x1b[22;15H" },
        { { 80, 43 }, "\x1b[22;15H" },
        { { 80, 25 }, "\x1b[4;15H" },
        { { 80, 24 }, "\x1b[3;15H" },
        { { 132, 50 }, "\x1b[25;41H" },
    };
    Picture picture {};
    picture[21 * 80 + 14] = { U'N', 12 };
    // Picture row 2 is inside the window only when the window starts at row 2 or above, which of
    // these sizes holds for 43 rows and more.
    picture[2 * 80 + 14] = { U'*', 15 };  // a star above the window
    for (Case const& c : cases) {
        FrameWriter writer(ColourDepth::ansi16, palette);
        writer.set_terminal_size(c.screen.columns, c.screen.rows);
        std::string out;
        writer.write_frame(picture, out);
        std::size_t const at = out.find(c.position);
        ASSERT_NE(at, std::string::npos) << c.screen.columns << "x" << c.screen.rows << ": " << out;
        // Six bytes are the colour sequence and the letter, so the colour must follow the position
        // directly. Colour 12 goes out here as 91, where the code page 437 frames use bold and 31.
        EXPECT_EQ(out.substr(at + c.position.size(), 6), "\x1b[91mN");
        bool const star_shown = out.find('*') != std::string::npos;
        EXPECT_EQ(star_shown, c.screen.rows >= 43) << c.screen.columns << "x" << c.screen.rows;
    }
}

TEST(Cp437Frames, AnIntroRunOnEveryScreenSize)
{
    std::set<std::uint8_t> const high_bytes = picture_high_bytes();
    ScreenSize const sizes[] = { { 80, 25 }, { 80, 24 }, { 80, 43 }, { 80, 44 }, { 132, 50 }, { 100, 30 } };
    for (ScreenSize const size : sizes) {
        std::string const name = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        test_support::IntroRun run;
        // Direct colour is asked for on purpose: the model faults any SGR 38, so this also shows
        // that code page 437 output keeps to the sixteen colours whatever the depth.
        FrameWriter writer(ColourDepth::direct24, palette, Charset::cp437);
        writer.set_terminal_size(size.columns, size.rows);
        // One writer and one screen serve all the frames of a size. A later frame may send just
        // its changes, and a change left out shows up as an old cell in the comparison.
        BbsScreen screen(size.columns, size.rows);
        screen.allowed_high_bytes = &high_bytes;
        Picture picture {};
        // The first frame, the banner being typed, a minute in, and on
        // past the point where the stars wear the first credit line.
        for (int const iterations : { 0, 1'200, 15'000, 60'000 }) {
            run.run(iterations);
            hosts::terminal::render_cp437_picture(run.raster(), run.driver->surface().palette(), picture);
            std::string out;
            writer.write_frame(picture, out);
            screen.feed(out);
            EXPECT_TRUE(screen.faults.empty()) << name << " after " << iterations << ": " << joined(screen.faults);
            // Emptied so that the next frame's message does not repeat these.
            screen.faults.clear();
            expect_screen_shows(screen, picture, name + " after " + std::to_string(iterations));
        }
        // The credit lines and the banner read as themselves.
        ScreenLayout const layout = screen_layout(size);
        // Rows count from 0 here, so 42 is the second credit line and 21 the banner. On 80x25 row
        // 42 is read from screen row 42 - 18 = 24, the last one.
        auto const text_at = [&](int grid_row, int column, std::size_t length) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text += static_cast<char>(
                    screen.at(grid_row - layout.first_row + layout.top, layout.left + column + static_cast<int>(i))
                        .byte);
            return text;
        };
        EXPECT_EQ(text_at(42, 27, intro::credit_line_2.size()), intro::credit_line_2) << name;
        EXPECT_EQ(text_at(21, 14, intro::banner.size()), intro::banner) << name;
    }
}

TEST(Cp437Frames, ResizingLaysThePictureOutAgain)
{
    std::set<std::uint8_t> const high_bytes = picture_high_bytes();
    test_support::IntroRun run(3'000);
    Picture picture {};
    hosts::terminal::render_cp437_picture(run.raster(), run.driver->surface().palette(), picture);
    // The same writer goes through all the sizes, so it has to forget what it believed to be on
    // the screen each time, and must recover the picture after the size that is too small for it.
    FrameWriter writer(ColourDepth::ansi16, palette, Charset::cp437);
    ScreenSize const sizes[] = { { 80, 43 }, { 80, 25 }, { 40, 20 }, { 80, 24 }, { 132, 50 } };
    for (ScreenSize const size : sizes) {
        std::string const name = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        writer.set_terminal_size(size.columns, size.rows);
        // What the terminal showed before is left as a resize leaves it:
        // the frame must clear it.
        BbsScreen screen(size.columns, size.rows);
        // The picture is not compared with a blank screen here: any cell the frame neither clears
        // nor writes still shows its mark and fails.
        std::fill(screen.cells.begin(), screen.cells.end(), BbsScreen::Shown { '#' });
        screen.allowed_high_bytes = &high_bytes;
        std::string out;
        writer.write_frame(picture, out);
        screen.feed(out);
        EXPECT_TRUE(screen.faults.empty()) << name << ": " << joined(screen.faults);
        if (screen_layout(size).too_small) {
            // Cut to 40 characters, the width of the one small size in the list. The row read back
            // is 40 long as well, so the two match only if the message fills the line.
            std::string const message = hosts::terminal::too_small_message(size).substr(0, 40);
            std::string shown;
            for (int c = 0; c < size.columns; ++c)
                shown += static_cast<char>(screen.at(0, c).byte);
            EXPECT_EQ(shown, message) << name;
            for (int r = 1; r < size.rows; ++r)
                for (int c = 0; c < size.columns; ++c)
                    EXPECT_EQ(screen.at(r, c).byte, ' ') << name << " row " << r + 1;
        } else {
            expect_screen_shows(screen, picture, name);
        }
    }
}

TEST(Cp437Frames, TheLastCellOfTheLastRowIsNeverWritten)
{
    // A picture lit in every cell, on the sizes where its last cell would
    // be the screen's.
    Picture picture;
    // With every cell lit, a blank in the corner can only come from the writer leaving it out. At
    // 43 rows the corner is picture row 42, at 44 rows it is row 43, and at 24 rows the window 19
    // to 42 ends on row 42 again.
    picture.fill(Cell { 0xDB, 15 });
    for (ScreenSize const size : { ScreenSize { 80, 43 }, ScreenSize { 80, 44 }, ScreenSize { 80, 24 } }) {
        FrameWriter writer(ColourDepth::ansi16, palette, Charset::cp437);
        writer.set_terminal_size(size.columns, size.rows);
        BbsScreen screen(size.columns, size.rows);
        std::set<std::uint8_t> const block = { 0xDB };
        screen.allowed_high_bytes = &block;
        std::string out;
        writer.write_frame(picture, out);
        screen.feed(out);
        EXPECT_TRUE(screen.faults.empty()) << size.columns << "x" << size.rows << ": " << joined(screen.faults);
        EXPECT_EQ(screen.at(size.rows - 1, size.columns - 1).byte, ' ');
        // The neighbours to the left and above must be lit, so leaving out more than the one cell
        // fails too.
        EXPECT_EQ(screen.at(size.rows - 1, size.columns - 2).byte, 0xDB);
        EXPECT_EQ(screen.at(size.rows - 2, size.columns - 1).byte, 0xDB);
    }
}

TEST(Cp437Frames, ColoursAreTheSixteenBbsColours)
{
    struct Case {
        std::uint8_t before;
        std::uint8_t colour;
        std::string_view sent;
    };
    // After the first cell's colour in full, a colour of the same half
    // needs only its number; the other half resets and sets bold anew.
    Case const cases[] = {
        { 1, 4, "\x1b[31m" },
        { 1, 14, "\x1b[0;1;40;33m" },
        { 14, 9, "\x1b[34m" },
        { 9, 6, "\x1b[0;40;33m" },
        { 6, 6, "" },
    };
    for (Case const& c : cases) {
        FrameWriter writer(ColourDepth::direct24, palette, Charset::cp437);
        writer.set_terminal_size(80, 43);
        Picture picture {};
        picture[0] = { 'a', c.before };
        std::string first;
        writer.write_frame(picture, first);
        // The whole first frame is fixed byte by byte: black first, then home and the erase, then
        // the colour in full. No position stands before the letter, since the erase leaves the
        // cursor at home. The final m ends the sequence and the a is the cell.
        EXPECT_EQ(first,
            std::string("\x1b[0;40m\x1b[1;1H\x1b[2J") + (c.before >= 8 ? "\x1b[0;1;40;3" : "\x1b[0;40;3")
                + std::to_string(ansi_number[c.before & 7]) + "ma");
        // The next cell is where the cursor already stands and the first cell is unchanged, so the
        // colour and the letter are all that may be sent.
        picture[1] = { 'b', c.colour };
        std::string next;
        writer.write_frame(picture, next);
        EXPECT_EQ(next, std::string(c.sent) + "b") << int { c.before } << " to " << int { c.colour };
    }
}

TEST(CursorReports, TheScreenSizeFromWhereTheCursorStopped)
{
    struct Case {
        std::string_view bytes;
        std::optional<ScreenSize> size;
        std::string_view left;
    };
    // A report gives rows before columns, the reverse of ScreenSize. A whole report is taken out
    // even when its numbers are of no use, as with 0 or 99999; an unfinished one, one with a
    // single number and the arrow keys' sequences stay in the bytes.
    Case const cases[] = {
        { "\x1b[25;80R", ScreenSize { 80, 25 }, "" },
        { "q\x1b[43;80Rx", ScreenSize { 80, 43 }, "qx" },
        { "\x1b[A\x1b[24;132R", ScreenSize { 132, 24 }, "\x1b[A" },
        { "\x1b[25;8", std::nullopt, "\x1b[25;8" },
        { "\x1b[25R", std::nullopt, "\x1b[25R" },
        { "\x1b[0;80R", std::nullopt, "" },
        { "\x1b[25;99999R", std::nullopt, "" },
        { "\x1b[1;5A", std::nullopt, "\x1b[1;5A" },
        { "plain keys", std::nullopt, "plain keys" },
    };
    for (Case const& c : cases) {
        std::string bytes(c.bytes);
        std::optional<ScreenSize> const size = hosts::terminal::take_cursor_report(bytes);
        // Leaving out the first byte keeps a leading ESC out of the test's own output. It needs
        // every case to have at least one byte.
        EXPECT_EQ(size, c.size) << c.bytes.substr(1);
        EXPECT_EQ(bytes, c.left) << c.bytes.substr(1);
    }
}

// Sets the locale variables for a test and puts them back.
class LocaleVariables {
public:
    // Starts from none of the three being set, so a case depends only on what it sets itself and
    // not on the locale the tests run in.
    LocaleVariables()
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            char const* const value = std::getenv(names[i]);
            // Copied before the variable is removed, as the pointer from getenv need not survive
            // that. A variable that was not set stays empty in saved, which differs from one set
            // to an empty string.
            if (value)
                saved[i] = value;
            unsetenv(names[i]);
        }
    }
    ~LocaleVariables()
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (saved[i])
                setenv(names[i], saved[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }
    // A second copy would put the variables back a second time, perhaps over a later test's
    // settings.
    LocaleVariables(LocaleVariables const&) = delete;
    LocaleVariables& operator=(LocaleVariables const&) = delete;

    // The position in this list is also the position in saved, so both need the same length.
    static constexpr std::array<char const*, 3> names = { "LC_ALL", "LC_CTYPE", "LANG" };

private:
    std::array<std::optional<std::string>, 3> saved;
};

TEST(Charsets, FromTheOptionOrTheLocale)
{
    using hosts::TerminalCharset;
    struct Case {
        TerminalCharset option;
        char const* lc_all;
        char const* lang;
        Charset charset;
    };
    // A null pointer leaves the variable unset. LC_ALL outranks LANG, which the two rows that set
    // both check in each direction. The last two rows show that an explicit option wins over the
    // locale.
    Case const cases[] = {
        { TerminalCharset::automatic, nullptr, "C.UTF-8", Charset::utf8 },
        { TerminalCharset::automatic, nullptr, "C", Charset::cp437 },
        { TerminalCharset::automatic, nullptr, nullptr, Charset::cp437 },
        { TerminalCharset::automatic, "C", "C.UTF-8", Charset::cp437 },
        { TerminalCharset::automatic, "C.UTF-8", "C", Charset::utf8 },
        // Not installed: judged by its name.
        { TerminalCharset::automatic, nullptr, "xx_YY.utf8", Charset::utf8 },
        { TerminalCharset::automatic, nullptr, "xx_YY.ISO-8859-1", Charset::cp437 },
        { TerminalCharset::cp437, nullptr, "C.UTF-8", Charset::cp437 },
        { TerminalCharset::utf8, nullptr, "C", Charset::utf8 },
    };
    for (Case const& c : cases) {
        // Made anew for each case and kept by name to the end of the loop body; an unnamed object
        // would restore the variables before choose_charset reads them.
        LocaleVariables const variables;
        if (c.lc_all)
            setenv("LC_ALL", c.lc_all, 1);
        if (c.lang)
            setenv("LANG", c.lang, 1);
        EXPECT_EQ(hosts::choose_charset(c.option), c.charset)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace

// The host on a link of the caller's: one end of a socket pair for the
// bytes both ways, the size the test sets, and input the link decodes (here
// it drops every 0xFF).
class LinkedHost : public ::testing::Test {
protected:
    // End 0 of the pair is the host's and end 1 the test's. A fatal failure here keeps the test
    // body from running with no host.
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_pair), 0);
        auto link = std::make_unique<hosts::terminal::TerminalLink>();
        // One descriptor serves both directions, as a socket does. The fixture closes it in
        // TearDown, and the first test below checks that the host leaves it open.
        link->output = std::make_unique<hosts::terminal::DescriptorPort>(m_pair[0]);
        link->output_descriptor = m_pair[0];
        link->input_descriptor = m_pair[0];
        link->decode_input = [this](std::string_view received, std::string& bytes) {
            ++m_decoded_chunks;
            for (char const c : received)
                if (c != '\xff')
                    bytes += c;
        };
        // Reads the member at each call, so a test changes the size by assigning m_size. The
        // links' functions hold this, which is why the host must go before the fixture does.
        link->size = [this] { return m_size; };
        hosts::TerminalSettings settings;
        settings.charset = hosts::TerminalCharset::cp437;
        m_host = hosts::make_terminal_host(settings, std::move(link));
        std::string reason;
        ASSERT_TRUE(m_host->open(reason)) << reason;
        // Without this received() would wait for ever once it had read everything. The flag
        // belongs to this end alone; the host's end keeps its own mode.
        fcntl(m_pair[1], F_SETFL, fcntl(m_pair[1], F_GETFL) | O_NONBLOCK);
    }

    void TearDown() override
    {
        // The host goes first, while its descriptor is still open: its teardown may yet use it,
        // and a number closed too early could already belong to another file.
        m_host.reset();
        for (int const end : m_pair)
            if (end >= 0)
                ::close(end);
    }

    std::string received()
    {
        std::string bytes;
        char buffer[4096];
        // Ends on 0, when the other side has closed, and on -1, which on this non-blocking end is
        // the usual sign that nothing more is waiting.
        for (ssize_t got; (got = ::read(m_pair[1], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        return bytes;
    }

    // Presents and polls until the host has sent something; a deadline
    // that only tells a frame that comes from one that never does.
    std::string next_frame(display::GraphicsSurface const& surface, intro::KeyQueue& keys)
    {
        // When the time runs out the result is empty, and the caller's comparison fails on that.
        // The pause between rounds is taken only while nothing has come.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string bytes;
        while (bytes.empty() && std::chrono::steady_clock::now() < deadline) {
            m_host->poll(keys);
            EXPECT_TRUE(m_host->present(surface, 0));
            bytes = received();
            if (bytes.empty())
                m_host->wait_until(hosts::Clock::now() + std::chrono::milliseconds(5), keys);
        }
        return bytes;
    }

    int m_pair[2] = { -1, -1 };
    std::optional<ScreenSize> m_size = ScreenSize { 80, 25 };
    int m_decoded_chunks = 0;
    std::unique_ptr<hosts::Host> m_host;
};

TEST_F(LinkedHost, DrawsTheLinksSizeTakesItsKeysAndLeavesItOpen)
{
    std::set<std::uint8_t> const high_bytes = picture_high_bytes();
    test_support::IntroRun run(5'000);
    display::GraphicsSurface const& surface = run.driver->surface();
    Picture picture {};
    hosts::terminal::render_cp437_picture(run.raster(), surface.palette(), picture);
    intro::KeyQueue keys;

    BbsScreen screen(80, 25);
    screen.allowed_high_bytes = &high_bytes;
    screen.feed(next_frame(surface, keys));
    EXPECT_TRUE(screen.faults.empty()) << joined(screen.faults);
    expect_screen_shows(screen, picture, "80x25 from the link");

    // A new size from the link (as a NAWS update would bring it).
    m_size = ScreenSize { 80, 43 };
    // A new blank model, so the frame after the resize must draw the whole picture. The surface is
    // the same as before; what has changed is the size the link reports.
    BbsScreen taller(80, 43);
    taller.allowed_high_bytes = &high_bytes;
    taller.feed(next_frame(surface, keys));
    EXPECT_TRUE(taller.faults.empty()) << joined(taller.faults);
    expect_screen_shows(taller, picture, "80x43 from the link");

    // A key through the link's decoding.
    ASSERT_EQ(::write(m_pair[1], "\xff\xffq\xff", 4), 4);
    // Of the four bytes sent the decoding drops three, so exactly one key must arrive. The pieces
    // in which a stream is read are not fixed, so the number of decoded chunks is checked only to
    // be at least one.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (keys.empty() && std::chrono::steady_clock::now() < deadline) {
        m_host->wait_until(hosts::Clock::now() + std::chrono::milliseconds(20), keys);
        m_host->poll(keys);
    }
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_GE(m_decoded_chunks, 1);

    EXPECT_EQ(m_host->close(*run.driver, 5'000), 0);
    // What close() sent last must be the reset, the erase, home and the cursor shown, in that
    // order. Other output may stand before it, so only the end is compared.
    std::string const end = received();
    EXPECT_TRUE(end.ends_with("\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25h")) << testing::PrintToString(end);
    // Destroying the host is part of the test: writing and reading on end 0 afterwards would fail
    // if the host had closed it or shut down a direction.
    m_host.reset();
    // The connection goes on: both ways.
    ASSERT_EQ(::write(m_pair[0], "go on", 5), 5);
    EXPECT_EQ(received(), "go on");
    ASSERT_EQ(::write(m_pair[1], "back", 4), 4);
    char back[8] = {};
    EXPECT_EQ(::read(m_pair[0], back, sizeof back), 4);
}

TEST_F(LinkedHost, AHangUpEndsTheRun)
{
    test_support::IntroRun run;
    intro::KeyQueue keys;
    // A first frame shows that the host is running before the hang-up, so the end seen later is
    // not a failed start.
    EXPECT_FALSE(next_frame(run.driver->surface(), keys).empty());
    ::shutdown(m_pair[1], SHUT_WR);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool going_on = true;
    // The shutdown ends one direction only: the host finds the end of its input while its output
    // could still be sent. poll() turning false is how it reports this, and the deadline keeps a
    // host that misses it from hanging the test.
    while (going_on && std::chrono::steady_clock::now() < deadline) {
        m_host->wait_until(hosts::Clock::now() + std::chrono::milliseconds(20), keys);
        going_on = m_host->poll(keys);
    }
    EXPECT_FALSE(going_on) << "the end of the link's input did not end the run";
}
