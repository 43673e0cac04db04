/*
 * Joins the font with the 0-or-1 pixel patterns once, copying with memcpy so each word holds its
 * leftmost pixel at the lowest address whatever the byte order.
 */
#include "display/font_8x8.h"
#include "display/glyph_row.h"

#include <cstddef>
#include <cstring>

namespace display {

std::array<std::array<std::uint64_t, 8>, 256> const glyph_patterns = [] {
    std::array<std::array<std::uint64_t, 8>, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        for (std::size_t row = 0; row < table[byte].size(); ++row)
            std::memcpy(&table[byte][row], glyph_row_pixels[font_8x8[byte][row]].data(), sizeof table[byte][row]);
    }
    return table;
}();

}  // namespace display
