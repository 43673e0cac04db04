/*
 * Builds byte strings and cuts them from either end. Every cut goes through the span constructor,
 * so the one capacity check there covers all strings made from outside bytes.
 */
#include "intro/byte_string.h"

#include "display/run_time_error.h"

#include <algorithm>

namespace intro {

ByteString::ByteString(std::string_view text)
    : ByteString(std::span { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() })
{
}

ByteString::ByteString(std::span<std::uint8_t const> bytes)
{
    // Checked before the copy, which would otherwise run past the fixed array.
    if (bytes.size() > static_cast<std::size_t>(capacity))
        display::refuse_call("byte_string.assign");
    std::copy(bytes.begin(), bytes.end(), m_bytes);
    m_length = static_cast<std::int16_t>(bytes.size());
}

std::int16_t text_length(ByteString const& s)
{
    return s.length();
}

ByteString left_part(ByteString const& s, std::int16_t count)
{
    if (count < 0)
        display::refuse_call("byte_string.left_part");
    return ByteString { s.bytes().first(static_cast<std::size_t>(std::min(count, s.length()))) };
}

ByteString right_part(ByteString const& s, std::int16_t count)
{
    if (count < 0)
        display::refuse_call("byte_string.right_part");
    // For a 5-byte text, a count of 2 gives bytes 3 and 4, and 9 gives all five.
    return ByteString { s.bytes().last(static_cast<std::size_t>(std::min(count, s.length()))) };
}

}  // namespace intro
