// The drop file a board starts a door with: the five lines read, line ends,
// and every kind of malformed file refused with its line.
#include "hosts/bbs/door_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::bbs::CommType;
using hosts::bbs::DoorFile;
using hosts::bbs::DoorFileError;
using hosts::bbs::parse_door_file;

// A drop file from its lines, each ended with `end`.
std::string drop_file(std::vector<std::string> const& lines, std::string const& end = "\r\n")
{
    std::string text;
    for (std::string const& line : lines)
        text += line + end;
    return text;
}

// The parameters are the lines whose values the tests compare: 1, 2, 9, 10 and 11 of the drop
// file, in that order. The defaults are all valid, so a case that spoils one argument fails for
// that line alone.
std::vector<std::string> lines_of(std::string comm, std::string handle, std::string minutes = "45",
    std::string emulation = "1", std::string node = "3")
{
    return { comm, handle, "115200", "Mystic 1.12", "17", "Jane Caller", "j\x84nny", "20", minutes, emulation, node };
}

struct GoodCase {
    char const* what;
    std::string bytes;
    DoorFile expected;
};

TEST(DoorFile, ReadsTheFiveLines)
{
    // Cutting two characters removes exactly the CR LF that drop_file adds by default, so the text
    // ends with the node's "3".
    std::vector<GoodCase> const cases {
        { "local, CR LF", drop_file(lines_of("0", "0")), { CommType::local, 0, 45, 1, 3 } },
        { "telnet socket, LF only", drop_file(lines_of("2", "7", "60", "1", "12"), "\n"),
            { CommType::telnet, 7, 60, 1, 12 } },
        { "bridged caller: telnet, handle -1", drop_file(lines_of("2", "-1", "1", "1", "1")),
            { CommType::telnet, -1, 1, 1, 1 } },
        { "serial line", drop_file(lines_of("1", "4", "30", "2", "2")), { CommType::serial, 4, 30, 2, 2 } },
        { "ASCII only caller", drop_file(lines_of("0", "0", "10", "0", "1")), { CommType::local, 0, 10, 0, 1 } },
        { "spaces around the numbers", drop_file(lines_of(" 2\t", " 5 ", " 9 ", " 1", "4 ")),
            { CommType::telnet, 5, 9, 1, 4 } },
        { "no line end after the last line",
            drop_file(lines_of("0", "0")).substr(0, drop_file(lines_of("0", "0")).size() - 2),
            { CommType::local, 0, 45, 1, 3 } },
        { "more lines than eleven", drop_file(lines_of("2", "6")) + "extra\r\nnot a number\r\n",
            { CommType::telnet, 6, 45, 1, 3 } },
        { "no time left", drop_file(lines_of("0", "0", "0")), { CommType::local, 0, 0, 1, 3 } },
    };
    for (GoodCase const& c : cases) {
        auto const parsed = parse_door_file(c.bytes);
        // The streamed text is evaluated only when the assertion fails; on a parsed DoorFile this
        // std::get would throw.
        ASSERT_TRUE(std::holds_alternative<DoorFile>(parsed))
            << c.what << ": " << std::get<DoorFileError>(parsed).reason;
        EXPECT_EQ(std::get<DoorFile>(parsed), c.expected) << c.what;
    }
}

struct BadCase {
    char const* what;
    std::string bytes;
    // Counted from 1. For a file that ends early it is the first line not there: two lines give 3.
    std::size_t line;
    // A part of the reason.
    char const* reason;
};

TEST(DoorFile, RefusesMalformedFilesWithTheLine)
{
    std::vector<std::string> ten = lines_of("0", "0");
    ten.pop_back();
    // A handle of -1 passes with comm type 2 but not with 1, so the serial case depends on two
    // lines and is reported on the second. The handle 99999999999 is all digits but exceeds a
    // 32-bit int.
    std::vector<BadCase> const cases {
        { "empty file", "", 1, "missing line 1 (the comm type)" },
        { "ten lines", drop_file(ten), 11, "missing line 11 (the node number)" },
        { "two lines", "2\r\n5\r\n", 3, "missing line 3" },
        { "comm type a word", drop_file(lines_of("telnet", "5")), 1, "the comm type 'telnet' is not 0" },
        { "comm type 3", drop_file(lines_of("3", "5")), 1, "is not 0 (local), 1 (serial) or 2 (telnet)" },
        { "comm type empty", drop_file(lines_of("", "5")), 1, "the comm type" },
        { "handle a word", drop_file(lines_of("2", "socket")), 2, "the comm handle 'socket'" },
        { "handle below -1", drop_file(lines_of("2", "-2")), 2, "a descriptor number or -1" },
        { "handle past int", drop_file(lines_of("2", "99999999999")), 2, "the comm handle" },
        { "serial without a handle", drop_file(lines_of("1", "-1")), 2, "needs its handle" },
        { "minutes negative", drop_file(lines_of("0", "0", "-5")), 9, "the caller's minutes left '-5'" },
        { "minutes with a unit", drop_file(lines_of("0", "0", "45m")), 9, "minutes left" },
        { "emulation a word", drop_file(lines_of("0", "0", "45", "ANSI")), 10, "the emulation 'ANSI'" },
        { "node empty", drop_file(lines_of("0", "0", "45", "1", "")), 11, "the node number '' is not" },
        { "a plus sign", drop_file(lines_of("+2", "0")), 1, "the comm type" },
        { "far too long", std::string(hosts::bbs::largest_door_file + 1, '0'), 1, "longer than a drop file" },
    };
    for (BadCase const& c : cases) {
        auto const parsed = parse_door_file(c.bytes);
        // Must stop the test here, since the std::get below throws when the file was accepted.
        ASSERT_TRUE(std::holds_alternative<DoorFileError>(parsed)) << c.what;
        DoorFileError const& error = std::get<DoorFileError>(parsed);
        EXPECT_EQ(error.line, c.line) << c.what;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.what << ": " << error.reason;
        EXPECT_EQ(error.reason.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

TEST(DoorFile, MessageNamesTheFileAndLine)
{
    // Built by hand, so the message format is checked apart from the parser.
    DoorFileError const error { 9, "the caller's minutes left 'x' is not a number of minutes" };
    EXPECT_EQ(hosts::bbs::door_file_message("/bbs/node3/door32.sys", error),
        "/bbs/node3/door32.sys:9: the caller's minutes left 'x' is not a number of minutes");
    // A path a terminal would act on is quoted, so the message stays one line.
    EXPECT_EQ(hosts::bbs::door_file_message("a\nb", error).find('\n'), std::string::npos);
    // A bad line's own bytes are shown escaped, not sent as they are.
    auto const parsed = parse_door_file(drop_file(lines_of("\x1b[2J", "0")));
    ASSERT_TRUE(std::holds_alternative<DoorFileError>(parsed));
    // Only the absence of the raw escape byte is checked, so the way it is written out may change
    // freely.
    EXPECT_EQ(std::get<DoorFileError>(parsed).reason.find('\x1b'), std::string::npos);
}

}  // namespace
