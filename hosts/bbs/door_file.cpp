/*
 * Cuts the bytes of a drop file into its first eleven lines, then reads five of them as numbers
 * into a DoorFile. The first fault ends the parse: size first, then a missing line, then the
 * numbers in line order, so one error hides those after it. The lines are views into the caller's
 * bytes, while the result holds only numbers and strings of its own, so it may outlive them.
 */
#include "hosts/bbs/door_file.h"

#include "hosts/messages/message_text.h"

#include <array>
#include <charconv>
#include <optional>

namespace hosts::bbs {

namespace {

constexpr std::size_t line_count = 11;

// What each line read holds, for the messages.
constexpr std::array<std::string_view, line_count> line_names {
    "the comm type",
    "the comm handle",
    "the baud rate",
    "the board's name",
    "the caller's record number",
    "the caller's real name",
    "the caller's handle",
    "the caller's security level",
    "the caller's minutes left",
    "the emulation",
    "the node number",
};

// A line of nothing but blanks becomes empty, which whole_number refuses.
std::string_view trim(std::string_view text)
{
    std::size_t const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Decimal digits, with a minus sign only where `negative_allowed`; values
// past the type's range are refused too.
template<typename Number> std::optional<Number> whole_number(std::string_view text, bool negative_allowed)
{
    if (text.empty() || (text.front() == '-' && !negative_allowed) || text.front() == '+')
        return std::nullopt;
    Number value {};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" parses as 12 with the
    // end short of the text; comparing the end refuses it.
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::variant<DoorFile, DoorFileError> parse_door_file(std::string_view bytes)
{
    // Exactly 65536 bytes still pass; one more is refused.
    if (bytes.size() > largest_door_file)
        return DoorFileError { 1, "the file is longer than a drop file can be" };
    std::array<std::string_view, line_count> lines;
    std::size_t count = 0;
    std::string_view rest = bytes;
    // A line end as the last byte starts no further line, but an empty line in between counts:
    // "0\n\n" is two lines.
    while (count < line_count && !rest.empty()) {
        std::size_t const end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines[count++] = line;
        // A last line without a line end has no LF to skip, so end + 1 would pass the end of the
        // view.
        rest.remove_prefix(std::min(rest.size(), end + 1));
    }
    if (count < line_count)
        return DoorFileError { count + 1,
            "missing line " + std::to_string(count + 1) + " (" + std::string(line_names[count]) + ")" };

    auto const not_a_number = [&](std::size_t number, std::string_view expected) {
        return DoorFileError { number,
            std::string(line_names[number - 1]) + " " + quoted(lines[number - 1]) + " is not "
                + std::string(expected) };
    };

    DoorFile door;
    std::optional<unsigned> const comm_type = whole_number<unsigned>(trim(lines[0]), false);
    // The range check has to come before the cast: it keeps comm_type to the three named values
    // that connection_for switches over.
    if (!comm_type || *comm_type > 2)
        return not_a_number(1, "0 (local), 1 (serial) or 2 (telnet)");
    door.comm_type = static_cast<CommType>(*comm_type);

    std::optional<int> const handle = whole_number<int>(trim(lines[1]), true);
    // Only -1 stands for no handle; -2 and below are refused.
    if (!handle || *handle < -1)
        return not_a_number(2, "a descriptor number or -1");
    door.handle = *handle;
    // A serial line cannot be bridged: it needs its descriptor.
    if (door.comm_type == CommType::serial && door.handle < 0)
        return DoorFileError { 2, "a serial line (comm type 1) needs its handle, not -1" };

    std::optional<std::uint32_t> const minutes = whole_number<std::uint32_t>(trim(lines[8]), false);
    if (!minutes)
        return not_a_number(9, "a number of minutes");
    door.minutes_left = *minutes;

    std::optional<std::uint32_t> const emulation = whole_number<std::uint32_t>(trim(lines[9]), false);
    if (!emulation)
        return not_a_number(10, "0 (ASCII), 1 (ANSI) or higher");
    door.emulation = *emulation;

    std::optional<std::uint32_t> const node = whole_number<std::uint32_t>(trim(lines[10]), false);
    if (!node)
        return not_a_number(11, "a node number");
    door.node = *node;
    return door;
}

std::string door_file_message(std::string_view path, DoorFileError const& error)
{
    return printable(path) + ":" + std::to_string(error.line) + ": " + error.reason;
}

}  // namespace hosts::bbs
