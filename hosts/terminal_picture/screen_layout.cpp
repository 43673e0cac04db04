// The cell picture's place on the screen (see the header). Pure code.
#include "hosts/terminal_picture/screen_layout.h"

#include "hosts/terminal_picture/terminal_renderer.h"

#include <algorithm>
#include <charconv>

namespace hosts::terminal {

ScreenLayout screen_layout(ScreenSize screen)
{
    if (screen.columns < smallest_screen_columns || screen.rows < smallest_screen_rows)
        return { .too_small = true };
    ScreenLayout layout;
    // Integer division leaves the odd spare column on the right: 83 columns give left = 1 and two
    // blank columns after the picture. The size check above keeps the difference from going
    // negative.
    layout.left = (screen.columns - picture_columns) / 2;
    if (screen.rows >= picture_rows) {
        layout.row_count = picture_rows;
        layout.top = (screen.rows - picture_rows) / 2;
    } else {
        // With 30 rows, shown is 30 and first_row 13, so grid rows 13..42 (0-based) appear and top
        // stays 0.
        int const shown = std::min(screen.rows, grid_rows);
        layout.first_row = grid_rows - shown;
        layout.row_count = shown;
    }
    return layout;
}

std::string too_small_message(ScreenSize screen)
{
    return "Please make the screen at least " + std::to_string(smallest_screen_columns) + "x"
        + std::to_string(smallest_screen_rows) + " (it is " + std::to_string(screen.columns) + "x"
        + std::to_string(screen.rows) + "); a key ends";
}

std::optional<ScreenSize> take_cursor_report(std::string& bytes)
{
    // A candidate that does not parse only moves the search on, so a report is found behind other
    // sequences too.
    for (std::size_t start = bytes.find("\x1b["); start != std::string::npos; start = bytes.find("\x1b[", start + 1)) {
        char const* const begin = bytes.data() + start + 2;
        char const* const end = bytes.data() + bytes.size();
        int row = 0;
        int column = 0;
        auto const row_end = std::from_chars(begin, end, row);
        // The test against end comes before the dereference; a report cut off here stays in bytes,
        // where more input can complete it.
        if (row_end.ec != std::errc {} || row_end.ptr == end || *row_end.ptr != ';')
            continue;
        auto const column_end = std::from_chars(row_end.ptr + 1, end, column);
        if (column_end.ec != std::errc {} || column_end.ptr == end || *column_end.ptr != 'R')
            continue;
        // Erased before the range check, so that a report out of range is not found again by the
        // next call.
        bytes.erase(start, static_cast<std::size_t>(column_end.ptr + 1 - bytes.data()) - start);
        if (row < 1 || column < 1 || row > 9999 || column > 9999)
            return std::nullopt;
        return ScreenSize { column, row };
    }
    return std::nullopt;
}

}  // namespace hosts::terminal
