// DoorFile: what a board tells a door it starts, read from the drop file it
// writes (DOOR32.SYS): how the caller is connected, how long the caller may
// stay, and whether the caller's terminal knows ANSI.
//
// The file is at least 11 lines, ending in CR LF or LF, in code page 437.
// Five of them are read here; the others (speed, board name, the caller's
// names and level) are the board's business and only have to be there:
//   line 1   comm type: 0 local, 1 serial, 2 telnet (a socket)
//   line 2   the comm or socket handle, a descriptor number; -1 for none
//   line 9   the caller's minutes left
//   line 10  emulation: 0 ASCII, 1 ANSI, higher numbers ANSI and more
//   line 11  the node number
// Lines past the 11th are passed over (some boards write more). Spaces and
// tabs around a number are passed over too.
//
// Pure: bytes in, a DoorFile or the line and reason out; reading the file
// and naming it in the message are the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace hosts::bbs {

enum class CommType { local = 0, serial = 1, telnet = 2 };

struct DoorFile {
    CommType comm_type = CommType::local;
    // A descriptor number, or -1.
    int handle = -1;
    std::uint32_t minutes_left = 0;
    // 0: plain text only; 1 and up: ANSI.
    std::uint32_t emulation = 1;
    std::uint32_t node = 0;

    bool operator==(DoorFile const&) const = default;
};

struct DoorFileError {
    // 1-based line of the fault: the missing line, for a file too short.
    std::size_t line = 0;
    std::string reason;

    bool operator==(DoorFileError const&) const = default;
};

// The largest drop file read: real ones are a few hundred bytes.
inline constexpr std::size_t largest_door_file = 64 * 1024;

std::variant<DoorFile, DoorFileError> parse_door_file(std::string_view bytes);

// "FILE:LINE: reason", with the path as the messages show outside text.
std::string door_file_message(std::string_view path, DoorFileError const& error);

}  // namespace hosts::bbs
