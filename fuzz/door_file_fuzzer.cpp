// Fuzzes the drop-file reader on random bytes.
//
// Checked for every input: a refusal names a line from 1 to 11 and gives a
// one-line reason that holds no control character (it goes to standard
// error as it is); a file read holds a comm type from 0 to 2, a handle of
// -1 or more, and a handle for a serial line. A file read, written out
// again with its five numbers and nine other lines, reads back the same.
#include "fuzz/fuzz_check.h"
#include "hosts/bbs/door_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::check;
using hosts::bbs::CommType;
using hosts::bbs::DoorFile;
using hosts::bbs::DoorFileError;

std::string written_out(DoorFile const& door)
{
    auto const line = [](auto value) { return std::to_string(value) + "\r\n"; };
    return line(static_cast<int>(door.comm_type)) + line(door.handle) + "0\r\nboard\r\n1\r\nname\r\nhandle\r\n10\r\n"
        + line(door.minutes_left) + line(door.emulation) + line(door.node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    auto const parsed = hosts::bbs::parse_door_file(bytes);
    if (auto const* error = std::get_if<DoorFileError>(&parsed)) {
        check(error->line >= 1 && error->line <= 11, "a refusal names a line outside 1 to 11");
        check(!error->reason.empty(), "a refusal without a reason");
        for (char const c : error->reason)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a refusal's reason holds a control character");
        return 0;
    }
    DoorFile const& door = std::get<DoorFile>(parsed);
    int const comm = static_cast<int>(door.comm_type);
    check(comm >= 0 && comm <= 2, "a comm type outside 0 to 2");
    check(door.handle >= -1, "a handle below -1");
    check(door.comm_type != CommType::serial || door.handle >= 0, "a serial line without a handle");
    auto const again = hosts::bbs::parse_door_file(written_out(door));
    check(std::holds_alternative<DoorFile>(again) && std::get<DoorFile>(again) == door,
        "a file read does not read back the same once written out");
    return 0;
}
