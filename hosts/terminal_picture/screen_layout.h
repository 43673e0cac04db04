// Where the cell picture goes on a screen of a given size, and the size a
// screen tells in a cursor-position report.
//
// The picture is the 80x43 text grid and a 44th line (pixel rows
// 344..349). On a screen of 80 columns or more:
//   - 44 rows or more: the whole picture, centred;
//   - 24 to 43 rows: the last `rows` rows of the grid, from the top of the
//     screen: 43 rows show the whole grid, 25 rows grid rows 19..43 and 24
//     rows grid rows 20..43 (counted from 1), which keeps the banner (row
//     22) and both credit lines (rows 40 and 43) and leaves out the stars
//     above; the 44th line is left out below 44 rows;
//   - the columns beyond 80 are shared out left and right (the odd one on
//     the right).
// A screen of fewer than 80 columns or 24 rows shows one line asking for a
// larger screen instead.
//
// Pure code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr int smallest_screen_columns = 80;
inline constexpr int smallest_screen_rows = 24;
inline constexpr int grid_rows = 43;

struct ScreenSize {
    int columns = 0;
    int rows = 0;

    friend bool operator==(ScreenSize, ScreenSize) = default;
};

struct ScreenLayout {
    bool too_small = false;
    // The picture's rows shown (0-based), `row_count` of them from
    // `first_row`, at 0-based screen row `top` and column `left` on.
    int first_row = 0;
    int row_count = 0;
    int top = 0;
    int left = 0;

    friend bool operator==(ScreenLayout, ScreenLayout) = default;
};

ScreenLayout screen_layout(ScreenSize screen);

// The line shown on a screen too small for the picture.
std::string too_small_message(ScreenSize screen);

// What moves the cursor as far as it goes and asks where it ended up.
inline constexpr std::string_view cursor_report_question = "\x1b[999;999H\x1b[6n";

// Takes the first cursor-position report (ESC [ row ; column R) out of
// `bytes`, if a whole one is there, and gives the position as the screen's
// size; the other bytes stay as they were. A report of a position below 1
// or above 9999 is taken out but gives nothing.
std::optional<ScreenSize> take_cursor_report(std::string& bytes);

}  // namespace hosts::terminal
