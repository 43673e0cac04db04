// Reading a fuzzer's input as a stream of small decisions, front to back.
//
// The reader hands out bytes, 16-bit integers and singles from the start of
// the input and zeros once it is used up, so every input is a valid program
// and the seed files can be written by hand (see make_seeds.py). Integers
// and singles are drawn half of the time from a short list of values that
// sit on the edges the display layer tests (-1, 0, 639, 640, NaN, ...), so
// the fuzzer reaches those edges without having to guess 16 or 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(std::uint8_t const* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool empty() const { return m_position >= m_size; }
    std::size_t remaining() const { return empty() ? 0 : m_size - m_position; }

    std::uint8_t byte() { return empty() ? std::uint8_t { 0 } : m_data[m_position++]; }

    std::uint16_t raw_uint16()
    {
        std::uint16_t const low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }

    std::uint32_t raw_uint32()
    {
        std::uint32_t const low = raw_uint16();
        return low | std::uint32_t { raw_uint16() } << 16;
    }

    // Up to `limit` bytes straight from the input.
    std::span<std::uint8_t const> bytes(std::size_t limit)
    {
        std::size_t const count = limit < remaining() ? limit : remaining();
        std::span<std::uint8_t const> const result { m_data + m_position, count };
        m_position += count;
        return result;
    }

    // A selector byte below 0x80 picks from the edge values, else 16 raw bits.
    std::int16_t int16()
    {
        static constexpr std::int16_t edges[]
            = { -1, 0, 1, 2, 8, 9, 14, 15, 16, 24, 25, 42, 43, 44, 79, 80, 81, 254, 255, 256, 327, 328, 329, 348, 349,
                  350, 351, 637, 638, 639, 640, 641, -2, -32768, 32767, 0x00FF, 0x0109, -255, -256, 0x7F, 0x80 };
        std::uint8_t const selector = byte();
        if (selector < 0x80)
            return edges[selector % std::size(edges)];
        return static_cast<std::int16_t>(raw_uint16());
    }

    float single()
    {
        static constexpr float edges[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 320.0f, 175.0f, 350.0f, 640.0f, 639.5f,
            349.5f, 1e-45f, 1e-30f, 1e30f, -1e30f, 32767.5f, -32768.5f, 65536.0f, std::numeric_limits<float>::max(),
            std::numeric_limits<float>::lowest(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.1f, 6.193f, 1.2395f };
        std::uint8_t const selector = byte();
        if (selector < 0x80)
            return edges[selector % std::size(edges)];
        std::uint32_t const bits = raw_uint32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    std::uint8_t const* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

}  // namespace fuzz
