// The banner typewriter: the texts, the credit lines, the 481-step typing
// cycle and the colour timeline, all from the single-precision arithmetic.
#include "display/font_8x8.h"
#include "intro/banner_typer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

TEST(BannerConstants, SinglePrecisionBitPatterns)
{
    // The step's constants and the colour sums depend on these exact singles.
    EXPECT_EQ(bits_of(-0.1f), 0xBDCCCCCDu);
    EXPECT_EQ(bits_of(0.2f), 0x3E4CCCCDu);
}

}  // namespace
