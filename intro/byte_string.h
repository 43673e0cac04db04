// ByteString: the intro's string type.
//
// Code page 437 bytes, one per text cell, with value semantics: every copy
// copies, no two strings share storage. The bytes live inside the object
// (up to 255 of them), so making, cutting and storing strings never touches
// the heap; the main loop builds two new strings per step without
// allocating.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace intro {

class ByteString {
public:
    static constexpr std::int16_t capacity = 255;

    // User-provided, so that value-initialising a string does not clear all
    // of its storage.
    ByteString() { }
    // Copies move only the bytes in use.
    ByteString(ByteString const& other) { assign(other); }
    ByteString& operator=(ByteString const& other)
    {
        assign(other);
        return *this;
    }
    // A text longer than `capacity` is refused with run-time error 5.
    explicit ByteString(std::string_view text);
    explicit ByteString(std::span<std::uint8_t const> bytes);

    std::int16_t length() const { return m_length; }
    bool empty() const { return m_length == 0; }
    std::span<std::uint8_t const> bytes() const { return { m_bytes, static_cast<std::size_t>(m_length) }; }
    std::string_view view() const
    {
        return { reinterpret_cast<char const*>(m_bytes), static_cast<std::size_t>(m_length) };
    }
    std::uint8_t operator[](std::int16_t index) const { return m_bytes[index]; }

    friend bool operator==(ByteString const& a, ByteString const& b) { return a.view() == b.view(); }

private:
    void assign(ByteString const& other)
    {
        m_length = other.m_length;
        for (std::int16_t i = 0; i < m_length; ++i)
            m_bytes[i] = other.m_bytes[i];
    }

    // Only the first m_length bytes are ever read.
    std::uint8_t m_bytes[capacity];
    std::int16_t m_length = 0;
};

// The number of bytes in `s`.
std::int16_t text_length(ByteString const& s);
// The first `count` bytes of `s` (all of it when count >= its length).
// A negative count is refused with run-time error 5.
ByteString left_part(ByteString const& s, std::int16_t count);
// The last `count` bytes of `s`, with the same rules.
ByteString right_part(ByteString const& s, std::int16_t count);

}  // namespace intro
