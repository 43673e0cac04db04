// The banner typewriter: the texts, the credit lines, the 481-step typing
// cycle and the colour timeline, all from the single-precision arithmetic.
#include "display/font_8x8.h"
#include "display/numeric.h"
#include "display/run_time_error.h"
#include "intro/banner_typer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using test_support::bits_of;

namespace {

struct BannerFixture : testing::Test {
    std::unique_ptr<display::GraphicsSurface> surface = test_support::intro_surface();
    display::TextConsole console { *surface };
    intro::BannerTyper typer { console };

    BannerFixture() { typer.start_banner(); }

    // Whether cell (row, column) shows exactly `byte` in `colour` on colour 0.
    bool shows(int row, int column, char byte, int colour) const
    {
        return test_support::cell_shows(*surface, row, column, static_cast<std::uint8_t>(byte), colour);
    }

    int colour_of_step() const { return std::lround(typer.banner_colour()); }
};

TEST(BannerTexts, BytesAndBars)
{
    ASSERT_EQ(intro::banner.size(), 48u);
    EXPECT_EQ(static_cast<std::uint8_t>(intro::banner[6]), 0xB3);
    EXPECT_EQ(static_cast<std::uint8_t>(intro::banner[41]), 0xB3);
    EXPECT_EQ(intro::banner.substr(7, 16), "NeoN WaSTeLaNDzZ");
    EXPECT_EQ(intro::credit_line_1.size(), 50u);
    EXPECT_NE(intro::credit_line_1.find("NuMba     ..."), std::string_view::npos);
    EXPECT_EQ(intro::credit_line_2.size(), 23u);
}

TEST_F(BannerFixture, StartBanner)
{
    EXPECT_EQ(typer.banner_pos(), 48.0f);
    EXPECT_EQ(typer.banner_tail(), typer.banner_text());
    EXPECT_EQ(typer.banner_text().length(), 48);
    EXPECT_EQ(typer.banner_colour(), 0.0f);
}

TEST_F(BannerFixture, CreditLinesStandOnRowsFortyAndFortyThree)
{
    typer.print_credit_lines();
    for (std::size_t i = 0; i < intro::credit_line_1.size(); ++i)
        ASSERT_TRUE(shows(40, 15 + static_cast<int>(i), intro::credit_line_1[i], 1)) << i;
    for (std::size_t i = 0; i < intro::credit_line_2.size(); ++i)
        ASSERT_TRUE(shows(43, 28 + static_cast<int>(i), intro::credit_line_2[i], 15)) << i;
    for (int y = 320; y < 336; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(surface->pixel(x, y), 0);
    EXPECT_EQ(console.cursor_row(), 42);
    EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(BannerFixture, TypingCycle)
{
    struct Expected {
        int column;
        int position;  // banner position printed, or -1 for nothing
    };
    // Step of the cycle -> cursor column and what is printed there.
    std::map<int, Expected> const table = {
        { 1, { 15, 0 } },
        { 5, { 15, 0 } },
        { 6, { 16, 0 } },
        { 7, { 16, 1 } },
        { 56, { 21, 5 } },
        { 57, { 21, 6 } },
        { 476, { 63, 47 } },
        { 477, { 63, -1 } },
        { 480, { 63, -1 } },
        { 481, { 15, -1 } },
        { 482, { 15, 0 } },
    };
    for (int step = 1; step <= 482; ++step) {
        typer.banner_step();
        // The line end always leaves the cursor on row 23, column 1.
        ASSERT_EQ(console.cursor_row(), 23);
        int const k = (step - 1) % 481 + 1;
        if (k <= 480) {
            ASSERT_EQ(typer.banner_tail().length(), 48 - (k + 4) / 10) << "step " << step;
        }
        if (step == 480) {
            EXPECT_EQ(bits_of(typer.banner_pos()), 0x3925A400u);
        }
        if (step == 481) {
            EXPECT_EQ(typer.banner_pos(), 48.0f);
        }
        auto const entry = table.find(step);
        if (entry == table.end())
            continue;
        auto const [column, position] = entry->second;
        if (position < 0) {
            EXPECT_TRUE(typer.banner_char().empty()) << "step " << step;
        } else {
            ASSERT_EQ(typer.banner_char().length(), 1) << "step " << step;
            EXPECT_EQ(
                typer.banner_char()[0], static_cast<std::uint8_t>(intro::banner[static_cast<std::size_t>(position)]))
                << "step " << step;
            EXPECT_TRUE(shows(22, column, intro::banner[static_cast<std::size_t>(position)], colour_of_step()))
                << "step " << step;
        }
    }
}

TEST_F(BannerFixture, FirstPassLeavesTheWholeBannerAndOneExtraDash)
{
    for (int step = 1; step <= 481; ++step)
        typer.banner_step();
    // Positions 0..11 were printed in colour 0 and are blank; 12 on are coloured.
    for (int position = 12; position < 48; ++position) {
        bool found = false;
        for (int colour = 1; colour < 16 && !found; ++colour)
            found = shows(22, 15 + position, intro::banner[static_cast<std::size_t>(position)], colour);
        EXPECT_TRUE(found) << "position " << position;
    }
    // The copy of the last "-" one column past the end, from step 476 (colour 2).
    EXPECT_TRUE(shows(22, 63, '-', 2));
    EXPECT_TRUE(shows(22, 15, ' ', 0));
}

TEST_F(BannerFixture, ColourTimeline)
{
    std::map<int, int> const colour_at = {
        { 1, 0 },
        { 120, 0 },
        { 121, 1 },
        { 359, 1 },
        { 360, 2 },
        { 599, 2 },
        { 600, 3 },
        { 840, 3 },
        { 841, 4 },
        { 1080, 4 },
        { 3480, 14 },
        { 3481, 15 },
        { 3600, 15 },
        { 3601, 1 },
    };
    std::vector<int> restarts;
    for (int step = 1; step <= 14000; ++step) {
        float const before = typer.banner_colour();
        typer.banner_step();
        float const colour = typer.banner_colour();
        ASSERT_LE(colour, 15.0f);
        if (colour < before) {
            ASSERT_EQ(colour, 1.0f);
            restarts.push_back(step);
        }
        if (step > 120) {
            ASSERT_NE(colour_of_step(), 0) << "step " << step;
        }
        if (auto const entry = colour_at.find(step); entry != colour_at.end()) {
            EXPECT_EQ(colour_of_step(), entry->second) << "step " << step;
        }
        // The text colour of the step is the one the console was given.
        ASSERT_EQ(surface->foreground_colour(), colour_of_step());
    }
    EXPECT_EQ(restarts, (std::vector<int> { 3601, 6962, 10323, 13684 }));
}

TEST_F(BannerFixture, ColourPeriodLengths)
{
    for (int step = 1; step <= 3600; ++step)
        typer.banner_step();
    std::map<int, int> steps_per_colour;
    for (int step = 3601; step < 3601 + 3361; ++step) {
        typer.banner_step();
        ++steps_per_colour[colour_of_step()];
    }
    EXPECT_EQ(steps_per_colour[1], 120);
    EXPECT_EQ(steps_per_colour[2], 240);
    EXPECT_EQ(steps_per_colour[3], 241);
    for (int colour = 4; colour <= 14; ++colour)
        EXPECT_EQ(steps_per_colour[colour], 240) << colour;
    EXPECT_EQ(steps_per_colour[15], 120);
}

// A text of `length` bytes in which neighbours differ and none is blank.
intro::ByteString sample_text(int length)
{
    static constexpr std::string_view symbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    for (int i = 0; i < length; ++i)
        text += symbols[static_cast<std::size_t>(i) % symbols.size()];
    return intro::ByteString { text };
}

TEST(BannerLengths, EveryLengthIsTypedLikeTheDefault)
{
    struct Case {
        int length;
        int first_column;
        int last_column;  // the extra copy of the last character
        int cycle_steps;
        int colour_period;
    };
    // 48 is the default's; up to 65 the banner starts in column 15, from 66
    // on it moves left; 80 has no column past its end.
    Case const cases[] = {
        { 1, 15, 16, 10, 71 },
        { 47, 15, 62, 471, 3291 },
        { 48, 15, 63, 481, 3361 },
        { 49, 15, 64, 491, 3430 },
        { 65, 15, 80, 651, 4551 },
        { 66, 14, 80, 661, 4620 },
        { 80, 1, 80, 801, 5601 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        auto surface = test_support::intro_surface();
        display::TextConsole console { *surface };
        intro::BannerTexts texts;
        texts.banner = sample_text(c.length);
        intro::BannerTyper typer { console, texts };
        typer.start_banner();
        ASSERT_EQ(typer.banner_pos(), static_cast<float>(c.length));

        std::vector<int> position_restarts;
        std::vector<int> colour_restarts;
        // Enough steps for two colour restarts; by then every cell has been
        // typed again in a colour other than 0.
        for (int step = 1; colour_restarts.size() < 2; ++step) {
            float const colour_before = typer.banner_colour();
            intro::ByteString const tail_before = typer.banner_tail();
            typer.banner_step();
            // The strings kept in place are the ones the string operations make.
            ASSERT_EQ(typer.banner_char(), intro::left_part(tail_before, 1)) << "step " << step;
            ASSERT_EQ(typer.banner_tail(),
                intro::right_part(typer.banner_text(), display::round_to_int16(typer.banner_pos())))
                << "step " << step;
            if (typer.banner_pos() == static_cast<float>(c.length))
                position_restarts.push_back(step);
            if (typer.banner_colour() < colour_before)
                colour_restarts.push_back(step);
            ASSERT_EQ(console.cursor_row(), 23);
        }
        // Finish the cycle, so that no column shows its early character.
        while (typer.banner_pos() != static_cast<float>(c.length))
            typer.banner_step();
        ASSERT_GE(position_restarts.size(), 2u);
        EXPECT_EQ(position_restarts[0], c.cycle_steps);
        EXPECT_EQ(position_restarts[1] - position_restarts[0], c.cycle_steps);
        EXPECT_EQ(colour_restarts[1] - colour_restarts[0], c.colour_period);
        // The colour quotient is 0.2 / length: the colour passes 15 after
        // about 15 / (0.2 / length) steps.
        EXPECT_NEAR(colour_restarts[0], 75.0 * c.length + 1, 1.0);

        // Row 22: the banner from its first column on, then its last
        // character once more, and nothing else.
        intro::ByteString const& text = typer.banner_text();
        auto const lit = [&](int column) {
            for (int colour = 1; colour < 16; ++colour)
                if (test_support::cell_shows(*surface, 22, column,
                        text[static_cast<std::int16_t>(std::min(column - c.first_column, c.length - 1))], colour))
                    return true;
            return false;
        };
        for (int column = 1; column <= 80; ++column) {
            if (column >= c.first_column && column <= c.last_column)
                EXPECT_TRUE(lit(column)) << "column " << column;
            else
                EXPECT_TRUE(test_support::cell_shows(*surface, 22, column, ' ', 0)) << "column " << column;
        }
    }
}

// banner_step takes the position's part and, once the colour has come to
// 1, the colour from the cycles start_banner worked out; banner_step_plain
// works both out each step. Side by side, and mixed, they leave the same
// states and pixels, over several position cycles and two colour restarts
// of each length.
TEST(BannerLengths, CycleStepsAreThePlainSteps)
{
    struct Case {
        int length;
        // Which steps of the mixed typer are plain ones.
        bool (*plain_step)(int step);
    };
    auto const every_third = [](int step) { return step % 3 == 0; };
    auto const first_cycle_only = [](int step) { return step <= 481; };
    auto const past_the_first_colour_restart = [](int step) { return step > 3500; };
    Case const cases[] = {
        { 1, every_third },
        { 2, every_third },
        { 7, every_third },
        { 48, every_third },
        { 48, first_cycle_only },
        { 48, past_the_first_colour_restart },
        { 65, every_third },
        { 66, every_third },
        { 79, every_third },
        { 80, every_third },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        struct Side {
            std::unique_ptr<display::GraphicsSurface> surface = test_support::intro_surface();
            display::TextConsole console { *surface };
            intro::BannerTyper typer;
            explicit Side(intro::BannerTexts const& texts)
                : typer(console, texts)
            {
                typer.start_banner();
            }
        };
        intro::BannerTexts texts;
        texts.banner = sample_text(c.length);
        Side cycle { texts };
        Side plain { texts };
        Side mixed { texts };
        // The cycle ends where the position restarts at the length.
        ASSERT_GT(cycle.typer.cycle_length(), 0u);
        ASSERT_GT(cycle.typer.colour_cycle_length(), 0u);
        int const steps = 3 * static_cast<int>(cycle.typer.cycle_length())
            + 2 * static_cast<int>(cycle.typer.colour_cycle_length()) + 100 * c.length;
        // The banner's row of cells, where a step paints.
        auto const banner_rows = [](display::GraphicsSurface const& surface) {
            return std::vector<std::uint8_t>(surface.pixels().begin() + 21 * 8 * display::raster_width,
                surface.pixels().begin() + 22 * 8 * display::raster_width);
        };
        for (int step = 1; step <= steps; ++step) {
            cycle.typer.banner_step();
            plain.typer.banner_step_plain();
            if (c.plain_step(step))
                mixed.typer.banner_step_plain();
            else
                mixed.typer.banner_step();
            for (Side const* side : { &cycle, &mixed }) {
                ASSERT_EQ(bits_of(side->typer.banner_pos()), bits_of(plain.typer.banner_pos())) << "step " << step;
                ASSERT_EQ(bits_of(side->typer.banner_colour()), bits_of(plain.typer.banner_colour()))
                    << "step " << step;
                ASSERT_EQ(side->typer.banner_tail(), plain.typer.banner_tail()) << "step " << step;
                ASSERT_EQ(side->typer.banner_char(), plain.typer.banner_char()) << "step " << step;
                ASSERT_EQ(side->console.cursor_row(), plain.console.cursor_row()) << "step " << step;
                ASSERT_EQ(side->console.cursor_column(), plain.console.cursor_column()) << "step " << step;
                ASSERT_EQ(banner_rows(*side->surface), banner_rows(*plain.surface)) << "step " << step;
            }
            if (plain.typer.banner_pos() == static_cast<float>(c.length)) {
                ASSERT_EQ(step % static_cast<int>(cycle.typer.cycle_length()), 0) << "step " << step;
            }
        }
        EXPECT_TRUE(cycle.surface->pixels() == plain.surface->pixels());
        EXPECT_TRUE(mixed.surface->pixels() == plain.surface->pixels());
    }
}

TEST(BannerLengths, CreditLinesMoveLeftOnlyWhenTheyDoNotFit)
{
    struct Case {
        int length;
        int column_1;  // of credit line 1, own column 15
        int column_2;  // of credit line 2, own column 28
    };
    Case const cases[] = {
        { 0, 15, 28 },
        { 23, 15, 28 },
        { 53, 15, 28 },
        { 54, 15, 27 },
        { 66, 15, 15 },
        { 67, 14, 14 },
        { 80, 1, 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        auto surface = test_support::intro_surface();
        display::TextConsole console { *surface };
        intro::BannerTexts texts;
        texts.credit_line_1 = sample_text(c.length);
        texts.credit_line_2 = sample_text(c.length);
        intro::BannerTyper typer { console, texts };
        typer.print_credit_lines();
        for (int column = 1; column <= 80; ++column) {
            int const i1 = column - c.column_1;
            int const i2 = column - c.column_2;
            // Both lines are the same text.
            auto const byte_at = [&](int i) {
                return i >= 0 && i < c.length ? texts.credit_line_1[static_cast<std::int16_t>(i)]
                                              : std::uint8_t { ' ' };
            };
            EXPECT_TRUE(test_support::cell_shows(*surface, 40, column, byte_at(i1), byte_at(i1) == ' ' ? 0 : 1))
                << "row 40, column " << column;
            EXPECT_TRUE(test_support::cell_shows(*surface, 43, column, byte_at(i2), byte_at(i2) == ' ' ? 0 : 15))
                << "row 43, column " << column;
        }
        // Both line ends scrolled, whatever the lengths.
        EXPECT_EQ(console.cursor_row(), 42);
    }
}

TEST(BannerLengths, TextsThatDoNotFitAreRefused)
{
    auto surface = test_support::intro_surface();
    display::TextConsole console { *surface };
    auto const refused = [&](intro::BannerTexts const& texts, auto operation) {
        intro::BannerTyper typer { console, texts };
        try {
            (typer.*operation)();
        } catch (display::RunTimeError const& error) {
            return error.number() == display::RunTimeErrorNumber::illegal_function_call;
        }
        return false;
    };
    intro::BannerTexts texts;
    texts.banner = intro::ByteString {};
    EXPECT_TRUE(refused(texts, &intro::BannerTyper::start_banner));
    texts.banner = sample_text(81);
    EXPECT_TRUE(refused(texts, &intro::BannerTyper::start_banner));
    texts.banner = sample_text(80);
    EXPECT_FALSE(refused(texts, &intro::BannerTyper::start_banner));
    texts.credit_line_2 = sample_text(81);
    EXPECT_TRUE(refused(texts, &intro::BannerTyper::print_credit_lines));
    // Nothing was drawn by the refused call.
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST(BannerConstants, SinglePrecisionBitPatterns)
{
    // The step's constants and the colour sums depend on these exact singles.
    EXPECT_EQ(bits_of(-0.1f), 0xBDCCCCCDu);
    EXPECT_EQ(bits_of(0.2f), 0x3E4CCCCDu);
}

}  // namespace
