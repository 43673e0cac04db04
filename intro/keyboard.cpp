#include "intro/keyboard.h"

namespace intro {

bool KeyQueue::push(PcKeystroke key)
{
    if (m_size == capacity)
        return false;
    m_keys[(m_first + m_size) % capacity] = key;
    ++m_size;
    return true;
}

std::optional<PcKeystroke> KeyQueue::take()
{
    if (m_size == 0)
        return std::nullopt;
    PcKeystroke const key = m_keys[m_first];
    m_first = (m_first + 1) % capacity;
    --m_size;
    return key;
}

std::optional<PcKeystroke> KeyQueue::peek() const
{
    if (m_size == 0)
        return std::nullopt;
    return m_keys[m_first];
}

bool is_reported_scan_code(std::uint8_t scan_code)
{
    auto const in = [scan_code](int low, int high) { return scan_code >= low && scan_code <= high; };
    return scan_code == 3 || in(15, 25) || in(30, 38) || in(44, 50) || in(59, 68) || in(71, 73) || scan_code == 75
        || scan_code == 77 || in(79, 140);
}

ByteString key_string_for(PcKeystroke key)
{
    // The enhanced services report the grey cursor and editing keys with
    // character code 0xE0 (and a few with 0xF0); they count as keys without a
    // character code, so they give the same results as the keypad ones.
    bool const has_character = key.char_code != 0 && key.char_code != 0xE0 && key.char_code != 0xF0;
    if (has_character) {
        if (key.char_code == 253)
            return {};
        std::uint8_t const byte[] = { key.char_code };
        return ByteString { std::span<std::uint8_t const> { byte } };
    }
    if (!is_reported_scan_code(key.scan_code))
        return {};
    std::uint8_t const bytes[] = { 0, key.scan_code };
    return ByteString { std::span<std::uint8_t const> { bytes } };
}

PollResult poll_key(KeyboardInput input)
{
    if (input.redirected) {
        std::optional<std::uint8_t> const byte = input.redirected->read_byte();
        if (!byte)
            return { {}, true };
        std::uint8_t const bytes[] = { *byte };
        return { ByteString { std::span<std::uint8_t const> { bytes } }, false };
    }
    if (!input.queue)
        return {};
    std::optional<PcKeystroke> const key = input.queue->take();
    if (!key)
        return {};
    return { key_string_for(*key), false };
}

}  // namespace intro
