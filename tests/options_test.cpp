// The command line: every option, its values and the errors.
#include "hosts/program/options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Feeds the option parser argument lists and config file texts, then checks the settings or the
// exact error message that comes back. A parse gives settings, an error, or a request for the help
// or the version; options_of unwraps the settings and error_of turns a result into text, so that
// tables can compare it. parse_with_config lays one config text, under a fixed file name, beneath
// the arguments. Arguments are string views, so the strings behind them have to outlive the parse.
hosts::ParseResult parse(std::vector<std::string_view> const& arguments)
{
    return hosts::parse_options(arguments);
}

// Unwraps the settings, or records a failure and returns default ones so that the calling test can
// go on. EXPECT is used because ASSERT works only in functions that return void.
hosts::Options options_of(std::vector<std::string_view> const& arguments)
{
    auto const result = parse(arguments);
    EXPECT_TRUE(std::holds_alternative<hosts::Options>(result));
    if (auto const* error = std::get_if<hosts::OptionError>(&result))
        ADD_FAILURE() << error->message;
    // The variant is tested again because EXPECT does not stop the function, and std::get on
    // another alternative would throw.
    return std::holds_alternative<hosts::Options>(result) ? std::get<hosts::Options>(result) : hosts::Options {};
}

TEST(Options, NoArgumentsIsTheIntroInAWindow)
{
    hosts::Options const options = options_of({});
    EXPECT_EQ(options.host, hosts::HostKind::window);
    EXPECT_EQ(options.window.aspect, hosts::AspectMode::four_by_three);
    EXPECT_EQ(options.window.filter, hosts::ScaleFilter::sharp);
    // 250 iterations a second is the default speed; it is an optional, which "--speed max" leaves
    // empty.
    EXPECT_EQ(options.run.iterations_per_second, 250u);
    EXPECT_FALSE(options.window.fullscreen);
}

TEST(Options, HeadlessRun)
{
    hosts::Options const options = options_of({ "--headless", "--iterations", "1000", "--screenshot", "out.png" });
    EXPECT_EQ(options.host, hosts::HostKind::headless);
    EXPECT_EQ(options.headless.iterations, 1000u);
    EXPECT_EQ(options.headless.screenshot_path, "out.png");
    // Zero is a valid count, and a value may be joined to its option with '=' as well as follow
    // it.
    EXPECT_EQ(options_of({ "--headless", "--iterations=0" }).headless.iterations, 0u);
    hosts::Options const recording = options_of({ "--headless", "--record", "run.gif", "--frame-every", "25" });
    EXPECT_EQ(recording.headless.recording_path, "run.gif");
    EXPECT_EQ(recording.headless.iterations_per_frame, 25u);
    EXPECT_EQ(options_of({ "--headless" }).headless.iterations_per_frame, 10u);
    // The ends of the playable range are taken, and --help names them.
    for (std::uint32_t const interval : { hosts::shortest_frame_interval, hosts::longest_frame_interval }) {
        // Kept in a named string because the argument list holds only a view of it. Taking both
        // ends from the parser's constants lets the test follow when the range changes.
        std::string const text = std::to_string(interval);
        EXPECT_EQ(options_of({ "--headless", "--frame-every", text }).headless.iterations_per_frame, interval);
        EXPECT_NE(hosts::usage_text().find(text), std::string_view::npos) << text;
    }
}

TEST(Options, WindowAndTerminalValues)
{
    // No option here names a host; the window is the default, so its options can stand alone.
    hosts::Options const window = options_of(
        { "--window", "640x480", "--aspect", "square", "--filter", "nearest", "--speed", "max", "--fullscreen" });
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma would split the macro's arguments.
    EXPECT_EQ(window.window.size, (std::pair { 640, 480 }));
    EXPECT_EQ(window.window.aspect, hosts::AspectMode::square);
    EXPECT_EQ(window.window.filter, hosts::ScaleFilter::nearest);
    EXPECT_EQ(options_of({ "--filter", "crt" }).window.filter, hosts::ScaleFilter::crt);
    // "max" is kept as an empty optional, which sets it apart from 0, the speed that holds the
    // picture still.
    EXPECT_FALSE(window.run.iterations_per_second.has_value());
    EXPECT_TRUE(window.window.fullscreen);
    hosts::Options const terminal = options_of({ "--terminal", "--colors", "256", "--speed", "1000" });
    EXPECT_EQ(terminal.host, hosts::HostKind::terminal);
    EXPECT_EQ(terminal.terminal.colours, hosts::TerminalColours::indexed256);
    EXPECT_EQ(terminal.run.iterations_per_second, 1000u);
    EXPECT_EQ(terminal.terminal.graphics, hosts::TerminalGraphics::automatic);

    struct GraphicsCase {
        char const* value;
        hosts::TerminalGraphics graphics;
    };
    // Each entry names its type because a range-for cannot deduce one from nested braces alone.
    for (GraphicsCase const c : { GraphicsCase { "auto", hosts::TerminalGraphics::automatic },
             GraphicsCase { "sixel", hosts::TerminalGraphics::sixel },
             GraphicsCase { "kitty", hosts::TerminalGraphics::kitty },
             GraphicsCase { "cells", hosts::TerminalGraphics::cells } })
        EXPECT_EQ(options_of({ "--terminal", "--graphics", c.value }).terminal.graphics, c.graphics) << c.value;
    EXPECT_EQ(terminal.terminal.charset, hosts::TerminalCharset::automatic);
    EXPECT_EQ(options_of({ "--terminal", "--charset", "cp437" }).terminal.charset, hosts::TerminalCharset::cp437);
    EXPECT_EQ(options_of({ "--terminal", "--charset=utf8" }).terminal.charset, hosts::TerminalCharset::utf8);

    // Held still at the picture after 15,000 iterations, in the window or the terminal.
    for (char const* host : { "--terminal", "--fullscreen" }) {
        // "--fullscreen" stands for the window here, since it is refused together with the
        // terminal.
        hosts::Options const frozen = options_of({ host, "--speed", "0", "--start-at", "15000" });
        EXPECT_EQ(frozen.run.iterations_per_second, 0u) << host;
        EXPECT_EQ(frozen.run.start_at, 15000u) << host;
    }
    EXPECT_EQ(options_of({ "--terminal" }).run.start_at, 0u);
}

TEST(Options, AWindowToDrawInto)
{
    struct Case {
        std::vector<std::string_view> arguments;
        hosts::WindowTarget target;
        // Stays 0 unless a window is given; 0 itself is refused as an id, so the two cannot be
        // confused.
        std::uint32_t id;
    };
    // Hexadecimal with either case of x and decimal must agree: 0x1a00003 is 26 * 1048576 + 3 =
    // 27262979. 0xffffffff is the largest id that fits 32 bits, and the error table has the next
    // number, 4294967296. Repeating the root option is harmless, while a second window id is
    // refused.
    Case const cases[] = {
        { {}, hosts::WindowTarget::own, 0 },
        { { "--root" }, hosts::WindowTarget::root, 0 },
        // xscreensaver's own spelling, with one dash.
        { { "-root", "--speed", "100" }, hosts::WindowTarget::root, 0 },
        { { "--root", "-root" }, hosts::WindowTarget::root, 0 },
        { { "--window-id", "0x1a00003" }, hosts::WindowTarget::given, 0x1a00003 },
        { { "--window-id=0X1A00003" }, hosts::WindowTarget::given, 0x1a00003 },
        { { "-window-id", "27262979" }, hosts::WindowTarget::given, 27262979 },
        { { "--window-id", "0xffffffff" }, hosts::WindowTarget::given, 0xffffffff },
    };
    for (Case const& c : cases) {
        // The first case has no arguments, and front() on an empty vector is undefined, so it gets
        // a label of its own.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : std::string(c.arguments.front()));
        hosts::Options const options = options_of(c.arguments);
        EXPECT_EQ(options.host, hosts::HostKind::window);
        EXPECT_EQ(options.window.target, c.target);
        EXPECT_EQ(options.window.window_id, c.id);
    }
    // Not in a config file: a window id is one run's.
    hosts::ConfigFile const config { "config", "root = yes\n" };
    EXPECT_TRUE(std::holds_alternative<hosts::OptionError>(hosts::parse_options({}, &config)));
}

TEST(Options, HelpAndVersion)
{
    EXPECT_TRUE(std::holds_alternative<hosts::ShowHelp>(parse({ "--help" })));
    EXPECT_TRUE(std::holds_alternative<hosts::ShowVersion>(parse({ "--version" })));
    EXPECT_TRUE(std::holds_alternative<hosts::ShowHelp>(parse({ "-h" })));
    // Help ends the parse: what follows it is not looked at.
    EXPECT_TRUE(std::holds_alternative<hosts::ShowHelp>(parse({ "--help", "--bogus" })));
    // Every option the parser takes is described in the help.
    for (char const* flag : { "--fullscreen", "--window", "--aspect", "--filter", "--speed", "--start-at", "--terminal",
             "--colors", "--colours", "--graphics", "--charset", "--door", "--telnet", "--headless", "--iterations",
             "--screenshot", "--record", "--frame-every", "-h", "--help", "--version" })
        EXPECT_NE(hosts::usage_text().find(std::string(" ") + flag), std::string_view::npos) << flag;
    // And every name the help lists is one the parser knows.
    std::string_view help = hosts::usage_text();
    // Counts the names found, so that a scan that matches nothing cannot pass unnoticed.
    int listed = 0;
    while (!help.empty()) {
        // For a last line without a newline, find gives npos and substr takes all that is left.
        std::string_view line = help.substr(0, help.find('\n'));
        // The extra 1 skips the newline. The limit matters on a last line without one, where the
        // count would run past the end, which remove_prefix does not allow.
        help.remove_prefix(std::min(help.size(), line.size() + 1));
        if (!line.starts_with("  -"))
            continue;
        // Cuts the indent of two and stops at the next double blank, where the description starts.
        // "  -h, --help  Show" has that gap at 12, so ten characters remain: "-h, --help". Without
        // a gap the count is huge and substr takes the whole rest.
        line = line.substr(2, line.find("  ", 2) - 2);
        // "--a, --b VALUE": the names up to the value.
        while (line.starts_with('-')) {
            // A name ends at a comma or a blank; with neither, find_first_of gives npos and the
            // limit turns it into the end of the line.
            std::size_t const end = std::min(line.find_first_of(", "), line.size());
            std::string_view const name = line.substr(0, end);
            auto const result = parse({ name });
            auto const* error = std::get_if<hosts::OptionError>(&result);
            // A name given alone may well fail because it needs a value or another host. Only a
            // message with "unknown" in it means that the parser does not have the option.
            EXPECT_TRUE(error == nullptr || error->message.find("unknown") == std::string::npos) << name;
            ++listed;
            // Skips the name and its separator: two characters for ", ", otherwise one. "-h,
            // --help" loses four and leaves "--help"; "--b VALUE" leaves "VALUE", which has no
            // dash and ends the loop.
            line.remove_prefix(std::min(line.size(), end + (line.substr(end).starts_with(", ") ? 2 : 1)));
        }
    }
    // If the help's layout changed so that no line matched, the loops above would check nothing
    // and still pass; this minimum catches that.
    EXPECT_GE(listed, 16);
}

TEST(Options, DoubleDashEndsTheOptions)
{
    // The double dash is accepted as the last argument; the error table shows that anything after
    // it is refused, even a known option.
    auto const result = parse({ "--headless", "--iterations", "7", "--" });
    auto const* options = std::get_if<hosts::Options>(&result);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->host, hosts::HostKind::headless);
    EXPECT_EQ(options->headless.iterations, 7u);
    EXPECT_TRUE(std::holds_alternative<hosts::Options>(parse({ "--" })));
}

TEST(Options, Errors)
{
    // Each list is refused for one reason, often just past a limit. A GIF delay has 16 bits of
    // hundredths of a second: at 250 iterations a second, 163838 iterations last 655.352 s, which
    // is 65535.2 hundredths and more than 65535.
    std::vector<std::vector<std::string_view>> const bad = {
        { "--bogus" },
        { "extra" },
        { "--headless", "--iterations" },
        { "--headless", "--iterations", "-1" },
        { "--headless", "--iterations", "12x" },
        { "--headless", "--screenshot" },
        { "--headless", "--record" },
        { "--headless", "--frame-every", "0" },
        { "--headless", "--frame-every", "4" },  // plays faster than 250 per second
        { "--headless", "--frame-every", "163838" },  // longer than a GIF delay holds
        { "--record", "x.gif" },  // headless only
        { "--iterations", "5" },  // headless only
        { "--window", "100" },
        { "--window", "0x0" },
        { "--window", "20x10" },
        { "--aspect", "16:9" },
        { "--filter", "blur" },
        { "--speed", "-1" },
        { "--speed", "fast" },
        { "--start-at", "-5" },
        { "--start-at", "1e6" },
        { "--headless", "--start-at", "10" },  // --iterations is the headless run's count
        { "--graphics", "kitty" },  // terminal only
        { "--terminal", "--graphics", "iterm" },
        { "--terminal", "--charset", "latin1" },
        { "--charset", "cp437" },  // terminal only
        { "--colors", "8" },
        { "--colors", "256" },  // terminal only
        { "--headless", "--terminal" },
        { "--headless", "--speed", "10" },
        { "--terminal", "--fullscreen" },
        { "--window-id" },
        { "--window-id", "0" },  // no window
        { "--window-id", "0x" },
        { "--window-id", "-5" },
        { "--window-id", "0x1g" },
        { "--window-id", "4294967296" },  // past 32 bits
        { "--root", "--window-id", "0x400001" },
        { "--window-id", "5", "--window-id", "6" },
        { "--root", "--fullscreen" },  // the given window keeps its state
        { "--window", "800x600", "-window-id", "5" },
        { "--terminal", "--root" },
        { "--headless", "--window-id", "5" },
        { "--root=yes" },
        { "--headless=yes" },
        { "-" },
        { "--", "extra" },
        { "--", "--headless" },  // after "--" nothing is an option
        { "--=x" },
        { "--aspect", "4:3\x1b]2;title\x07" },  // echoed values must not reach the terminal raw
        { "--bogus\nsecond line" },
        { "extra\x1b[2J" },
        { "--", "extra\r\x1b]2;title\x07" },
    };
    for (auto const& arguments : bad) {
        auto const result = parse(arguments);
        auto const* error = std::get_if<hosts::OptionError>(&result);
        // Joined only to label a failure with the command line it came from.
        std::string joined;
        for (auto const argument : arguments)
            joined += std::string(argument) + " ";
        // An assertion, because the pointer is read right after it; the first list that is wrongly
        // accepted ends the test.
        ASSERT_NE(error, nullptr) << joined;
        EXPECT_FALSE(error->message.empty()) << joined;
        EXPECT_EQ(error->message.find('\n'), std::string::npos) << joined;
        // The cast matters where char is signed: a UTF-8 byte such as 0xE2 would be negative there
        // and count as below 0x20.
        EXPECT_TRUE(std::none_of(error->message.begin(), error->message.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        })) << error->message;
    }
}

}  // namespace

namespace {

// Parses with a single config file whose fixed name is the start of the messages expected below,
// followed by the line number.
hosts::ParseResult parse_with_config(std::vector<std::string_view> const& arguments, std::string const& text)
{
    hosts::ConfigFile const config { "/home/sysop/.config/bbs-intro/config", text };
    return hosts::parse_options(arguments, &config);
}

// Gives "(no error)" for whatever is not an error, so a table can list accepted and refused cases
// side by side.
std::string error_of(hosts::ParseResult const& result)
{
    auto const* error = std::get_if<hosts::OptionError>(&result);
    return error ? error->message : "(no error)";
}

TEST(Options, TextsInUtf8BecomeCodePage437)
{
    // The banner is 11 bytes of UTF-8 and becomes 6 bytes, one for each character: the bar is 0xB3
    // and é is 0x82.
    hosts::Options const options = options_of({ "--banner", "│Café│", "--credit-line-1=", "--credit-line-2", "█" });
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow,
    // and C, a and f are such digits.
    EXPECT_EQ(options.texts.banner.view(),
        "\xB3"
        "Caf\x82\xB3");
    // An empty credit line is allowed and removes the text, whereas an empty banner is refused in
    // the table below.
    EXPECT_TRUE(options.texts.credit_line_1.empty());
    EXPECT_EQ(options.texts.credit_line_2.view(), "\xDB");
    // Without them the intro's own texts stay, for every host.
    hosts::Options const plain = options_of({ "--headless" });
    EXPECT_EQ(plain.texts.banner.view(), intro::banner);
    EXPECT_EQ(plain.texts.credit_line_1.view(), intro::credit_line_1);
    EXPECT_EQ(options_of({ "--terminal", "--banner", "x" }).texts.banner.view(), "x");

    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view message;
    };
    // One character past the limit of 80. It is a named string because the table holds views that
    // are read later, in the loop.
    std::string const long_line(81, '=');
    // The messages are compared whole, so they fix the wording as well: a character that cannot be
    // converted is shown with its code point, and a control character by its code point alone.
    Case const refused[] = {
        { { "--banner", "Call 555-0123 ☎" }, "--banner: the text holds '☎' (U+260E), which has no code page 437 form" },
        { { "--banner", "" }, "--banner: the text is empty; it must be 1 to 80 characters long" },
        { { "--credit-line-1", long_line }, "--credit-line-1: the text is 81 characters long; it must be 0 to 80" },
        { { "--credit-line-2", "a\x1b[2Jb" }, "--credit-line-2: the text holds the control character U+001B" },
    };
    for (Case const& c : refused)
        EXPECT_EQ(error_of(parse(c.arguments)), c.message);
}

TEST(Options, ShareOutputsAndVideo)
{
    // The ending counts in either case, so ".MP4" is a video. The 4:3 scale stands for a fixed
    // size, 1400 by 1050.
    hosts::Options const share = options_of({ "--headless", "--scale", "4:3", "--record", "intro.MP4" });
    EXPECT_EQ(share.headless.share_size, (std::pair { 1400, 1050 }));
    // Without "--frame-rate" a recording gets 50 frames a second; 50 and 60 are the rates
    // accepted.
    EXPECT_EQ(share.headless.frames_per_second, 50u);
    hosts::Options const sized
        = options_of({ "--headless", "--size", "1920x1440", "--record", "x.webm", "--frame-rate", "60" });
    EXPECT_EQ(sized.headless.share_size, (std::pair { 1920, 1440 }));
    EXPECT_EQ(sized.headless.frames_per_second, 60u);
    EXPECT_FALSE(options_of({ "--headless", "--scale", "none" }).headless.share_size.has_value());
    EXPECT_EQ(options_of({ "--headless", "--scale", "4:3", "--record", "x.gif" }).headless.share_size,
        (std::pair { 1400, 1050 }))
        << "a GIF to post is scaled too";
    // Odd sides are fine for a screenshot; only a video needs even ones.
    EXPECT_EQ(options_of({ "--headless", "--size", "1001x701", "--screenshot", "x.png" }).headless.share_size,
        (std::pair { 1001, 701 }));
    // The limit of 4096 for a video includes 4096 itself. The next case goes beyond it with a
    // screenshot, which may reach 8192 a side.
    EXPECT_EQ(options_of({ "--headless", "--size", "4096x4096", "--record", "x.mp4" }).headless.share_size,
        (std::pair { 4096, 4096 }));
    EXPECT_EQ(options_of({ "--headless", "--size", "8192x6144", "--screenshot", "x.png" }).headless.share_size,
        (std::pair { 8192, 6144 }));

    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view message;
    };
    // Past the video limit the sizes use 4098 and not 4097, so that they stay even and break only
    // the one rule. "x.gif.part" shows that the last ending decides the kind of recording.
    Case const refused[] = {
        { { "--headless", "--scale", "16:9" }, "invalid scale '16:9' (expected 4:3 or none)" },
        { { "--headless", "--size", "320x200" }, "invalid size '320x200' (expected WxH, from 640x350 to 8192x8192)" },
        { { "--headless", "--size", "1001x700", "--record", "x.mp4" },
            "a video needs an even width and height (--size 1001x700)" },
        { { "--headless", "--size", "4098x3072", "--record", "x.mp4" },
            "a video is at most 4096 pixels a side (--size 4098x3072); a screenshot can be up to 8192x8192" },
        { { "--headless", "--size", "4096x4098", "--record", "x.webm" },
            "a video is at most 4096 pixels a side (--size 4096x4098); a screenshot can be up to 8192x8192" },
        { { "--headless", "--frame-rate", "60", "--record", "x.gif" }, "--frame-rate is for MP4 and WebM recordings" },
        { { "--headless", "--frame-every", "5", "--record", "x.webm" },
            "--frame-every is for GIF recordings; a video's frames come at --frame-rate" },
        { { "--headless", "--record", "x.mkv" },
            "--record 'x.mkv': unknown kind of recording (known: .gif, .mp4, .webm, .ans, .cast)" },
        { { "--headless", "--record", "intro" },
            "--record 'intro': unknown kind of recording (known: .gif, .mp4, .webm, .ans, .cast)" },
        { { "--headless", "--record", "x.gif.part" },
            "--record 'x.gif.part': unknown kind of recording (known: .gif, .mp4, .webm, .ans, .cast)" },
        { { "--headless", "--frame-rate", "30" }, "invalid frame rate '30' (expected 50 or 60)" },
        { { "--scale", "4:3" }, "--scale needs --headless" },
    };
    for (Case const& c : refused)
        EXPECT_EQ(error_of(parse(c.arguments)), c.message);
}

TEST(Options, ConfigFileUnderTheCommandLine)
{
    // Mixes what a file may hold: a comment, an empty line, blanks inside quotes that must stay,
    // blanks around a key or a bare value that must go, and keys for more than one host.
    std::string const text = "# the board's own\n"
                             "\n"
                             "banner = \"  The Rusty Modem  \"\n"
                             "credit-line-2=SysOp: Grüßi   \n"
                             "   speed = 100\n"
                             "fullscreen = yes\n"
                             "filter = nearest\n"
                             "colors = 256\n"
                             "frame-every = 5\n";
    auto const window = parse_with_config({}, text);
    ASSERT_EQ(error_of(window), "(no error)");
    auto const& options = std::get<hosts::Options>(window);
    EXPECT_EQ(options.texts.banner.view(), "  The Rusty Modem  ");
    // ü becomes 0x81 and ß becomes 0xE1, and the three blanks at the end of the unquoted line are
    // gone.
    EXPECT_EQ(options.texts.credit_line_2.view(), "SysOp: Gr\x81\xE1i");
    EXPECT_EQ(options.run.iterations_per_second, 100u);
    EXPECT_TRUE(options.window.fullscreen);
    EXPECT_EQ(options.window.filter, hosts::ScaleFilter::nearest);
    // Keys for other hosts are passed over: the same file serves them all.
    auto const headless = parse_with_config({ "--headless" }, text);
    // The file sets speed, fullscreen and filter, which the headless run has no use for. As an
    // argument "--speed" is refused with "--headless"; from a file it is passed over.
    ASSERT_EQ(error_of(headless), "(no error)");
    EXPECT_EQ(std::get<hosts::Options>(headless).headless.iterations_per_frame, 5u);
    EXPECT_EQ(std::get<hosts::Options>(headless).texts.banner.view(), "  The Rusty Modem  ");
    // The command line wins.
    auto const overridden = parse_with_config({ "--speed", "max", "--banner", "mine" }, text);
    // "max" has to clear the file's 100, not merely leave it in place, so the optional must be
    // empty.
    EXPECT_FALSE(std::get<hosts::Options>(overridden).run.iterations_per_second.has_value());
    EXPECT_EQ(std::get<hosts::Options>(overridden).texts.banner.view(), "mine");
    EXPECT_FALSE(std::get<hosts::Options>(parse_with_config({}, "fullscreen = no\n")).window.fullscreen);
    // What an editor on another system writes: a byte order mark, CR LF.
    auto const windows = parse_with_config({},
        "\xEF\xBB\xBF"
        "banner = Windows BBS\r\nspeed = 100\r\n");
    // The mark must not become part of the first key, nor the carriage return part of a value:
    // "100" followed by one would not be a number.
    ASSERT_EQ(error_of(windows), "(no error)");
    EXPECT_EQ(std::get<hosts::Options>(windows).texts.banner.view(), "Windows BBS");
    EXPECT_EQ(std::get<hosts::Options>(windows).run.iterations_per_second, 100u);
    // Quotes make an empty value: no credit line at all.
    auto const empty = parse_with_config({}, "credit-line-1 = \"\"\n");
    ASSERT_EQ(error_of(empty), "(no error)");
    // A bare "key =" is refused for having no value, so the quotes are the way to ask for an empty
    // text.
    EXPECT_TRUE(std::get<hosts::Options>(empty).texts.credit_line_1.empty());
}

// A `#` after a blank, outside quotes, starts a comment; anywhere else it
// is part of the value.
TEST(Options, ConfigFileCommentsAfterTheValue)
{
    struct Case {
        std::string line;
        std::string_view banner;
    };
    // The character before the sign decides. "BBS#1" has none that is blank and stays whole, and
    // in "=#1 BBS" the sign follows the equals sign directly. In "a # b # c" the first sign after
    // a blank ends the value, leaving "a".
    Case const cases[] = {
        { "banner = HELLO # my board", "HELLO" },
        { "banner = HELLO\t# tab before it", "HELLO" },
        { "banner = BBS#1", "BBS#1" },
        { "banner = \"BBS #1\"", "BBS #1" },
        { "banner = \"BBS #1\" # and a comment", "BBS #1" },
        { "banner = \"  spaced  \"   # kept inside quotes", "  spaced  " },
        { "banner=#1 BBS", "#1 BBS" },
        { "banner = a # b # c", "a" },
    };
    for (Case const& c : cases) {
        auto const parsed = parse_with_config({}, c.line + "\n");
        ASSERT_EQ(error_of(parsed), "(no error)") << c.line;
        EXPECT_EQ(std::get<hosts::Options>(parsed).texts.banner.view(), c.banner) << c.line;
    }
    // A value that is only a comment is no value.
    EXPECT_EQ(error_of(parse_with_config({}, "aspect = # none\n")),
        "/home/sysop/.config/bbs-intro/config:1: 'aspect' needs a value");
}

// Several files: each wins over the ones before it, the command line over
// all; an error names the file it is in.
TEST(Options, SystemAndUserConfigFiles)
{
    // The order is the rank: the later file's speed of 50 replaces 100, while the banner, set only
    // in the first, stays.
    std::vector<hosts::ConfigFile> const files = {
        { "/etc/xdg/bbs-intro/config", "banner = KIOSK\nspeed = 100\ncredit-line-1 = system\n" },
        { "/home/sysop/.config/bbs-intro/config", "speed = 50\n" },
    };
    auto const parsed = hosts::parse_options({ "--credit-line-1", "mine" }, files);
    ASSERT_EQ(error_of(parsed), "(no error)");
    auto const& options = std::get<hosts::Options>(parsed);
    EXPECT_EQ(options.texts.banner.view(), "KIOSK");
    EXPECT_EQ(options.run.iterations_per_second, 50u);
    // The first file sets this line as well, so it shows that an argument beats a file even where
    // the last file is silent.
    EXPECT_EQ(options.texts.credit_line_1.view(), "mine");
    // The mistake is in the file of lower rank, and the valid file after it must not hide it.
    // Lines are counted within each file, hence 2.
    std::vector<hosts::ConfigFile> const bad = { { "/etc/xdg/bbs-intro/config", "speed = 1\nspeeed = 2\n" },
        { "/home/sysop/.config/bbs-intro/config", "speed = 50\n" } };
    EXPECT_EQ(error_of(hosts::parse_options({}, bad)), "/etc/xdg/bbs-intro/config:2: unknown key 'speeed'");
}

// A size in the config file suits screenshots; where it does not suit a
// video, the refusal names the file's line, never an option the user did
// not type. The command line's own size is named as --size.
TEST(Options, AConfigFileSizeAVideoCannotTakeNamesItsLine)
{
    struct Case {
        std::vector<std::string_view> arguments;
        std::string text;
        std::string_view message;
    };
    // The size is judged after the files and the arguments have been merged, so a size that was
    // overridden raises no error. In the case with "--scale", 8191x8191 is both odd and too large,
    // yet the scale on the command line replaces it although its key is a different one.
    Case const cases[] = {
        { { "--headless", "--record", "x.mp4" }, "speed = 100\nsize = 8192x8192\n",
            "/home/sysop/.config/bbs-intro/config:2: a video is at most 4096 pixels a side (size = 8192x8192); a "
            "screenshot can be up to 8192x8192" },
        { { "--headless", "--record", "x.webm" }, "size = 1401x1051\n",
            "/home/sysop/.config/bbs-intro/config:1: a video needs an even width and height (size = 1401x1051)" },
        { { "--headless", "--record", "x.mp4", "--size", "1401x1051" }, "size = 8192x8192\n",
            "a video needs an even width and height (--size 1401x1051)" },
        // The command line's size wins, and suits.
        { { "--headless", "--record", "x.mp4", "--size", "1400x1050" }, "size = 8192x8192\n", "(no error)" },
        { { "--headless", "--record", "x.mp4", "--scale", "4:3" }, "size = 8191x8191\n", "(no error)" },
        // A screenshot takes it.
        { { "--headless", "--screenshot", "x.png" }, "size = 8192x8192\n", "(no error)" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(error_of(parse_with_config(c.arguments, c.text)), c.message) << c.text;
}

TEST(Options, ConfigFileErrorsNameTheFileAndLine)
{
    struct Case {
        std::string text;
        std::string_view message;
    };
    Case const cases[] = {
        { "speed = 100\nspeeed = 10\n", "/home/sysop/.config/bbs-intro/config:2: unknown key 'speeed'" },
        { "# fine\nspeed = fast\n",
            "/home/sysop/.config/bbs-intro/config:2: invalid speed 'fast' (expected iterations per second, 0 to "
            "100000000, or max)" },
        { "fullscreen = maybe\n", "/home/sysop/.config/bbs-intro/config:1: 'fullscreen' is yes or no, not 'maybe'" },
        { "speed\n", "/home/sysop/.config/bbs-intro/config:1: expected key = value" },
        { "aspect =\n", "/home/sysop/.config/bbs-intro/config:1: 'aspect' needs a value" },
        { "banner = €\n",
            "/home/sysop/.config/bbs-intro/config:1: --banner: the text holds '€' (U+20AC), which has no code page 437 "
            "form" },
        { "--speed = 5\n", "/home/sysop/.config/bbs-intro/config:1: unknown key '--speed'" },
        // Only the command line picks the host and the files a run writes.
        { "\n\nheadless = yes\n",
            "/home/sysop/.config/bbs-intro/config:3: 'headless' cannot be set in a config file, only on the "
            "command line" },
        { "record = /tmp/x.gif\n",
            "/home/sysop/.config/bbs-intro/config:1: 'record' cannot be set in a config file, only on the command "
            "line" },
        { "config = other\n",
            "/home/sysop/.config/bbs-intro/config:1: 'config' cannot be set in a config file, only on the command "
            "line" },
        { "help = yes\n",
            "/home/sysop/.config/bbs-intro/config:1: 'help' cannot be set in a config file, only on the command "
            "line" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(error_of(parse_with_config({}, c.text)), c.message) << c.text;
    // A bad line for another host is still a bad line.
    EXPECT_NE(error_of(parse_with_config({ "--headless" }, "speed = fast\n")), "(no error)");
    // A file name a terminal would act on is written out.
    hosts::ConfigFile const odd_name { "/tmp/\x1b]2;owned\x07", "speeed = 1\n" };
    // The whole path is put in quotes with its control characters written out, while the line
    // number stays outside the quotes.
    EXPECT_EQ(error_of(hosts::parse_options({}, &odd_name)), "'/tmp/\\x1b]2;owned\\x07':1: unknown key 'speeed'");
}

}  // namespace

namespace {

TEST(Options, DurationAndQuiet)
{
    using namespace std::chrono_literals;
    // Compared in nanoseconds, so fractions of a second can be checked exactly: 2.5 is 2500 ms.
    EXPECT_EQ(options_of({ "--duration", "30" }).run.duration, std::chrono::nanoseconds(30s));
    EXPECT_EQ(options_of({ "--terminal", "--duration=2.5" }).run.duration, std::chrono::nanoseconds(2500ms));
    // Three decimals are the most accepted, which makes 1 ms the shortest duration.
    EXPECT_EQ(options_of({ "--duration", "0.001" }).run.duration, std::chrono::nanoseconds(1ms));
    EXPECT_FALSE(options_of({}).run.duration.has_value());
    EXPECT_TRUE(options_of({ "--headless", "--quiet" }).headless.quiet);
    EXPECT_FALSE(options_of({ "--headless" }).headless.quiet);
    // A point needs digits on both sides, and signs and exponents are refused. The upper limit is
    // 100 days, 100 * 86400 = 8640000 seconds, and 8640000.001 is one millisecond more.
    for (std::string_view const bad : { "0", "0.0", "-1", "1.", ".5", "1.2345", "1e3", "8640000.001", "x" })
        EXPECT_EQ(error_of(parse({ "--duration", bad })),
            "invalid duration '" + std::string(bad) + "' (expected seconds, more than 0 and at most 8640000)");
    // A known option with the wrong host is refused by naming the host it belongs to, not as
    // unknown.
    EXPECT_EQ(error_of(parse({ "--headless", "--duration", "5" })), "--duration is for the window and the terminal");
    EXPECT_EQ(error_of(parse({ "--quiet" })), "--quiet needs --headless");
}

}  // namespace

namespace {

TEST(Options, CellFilesAndSauceFields)
{
    // The capital ending is taken like ".ans". 20000229 is a real date, since 2000 can be divided
    // by 400 and is a leap year; 19990229 in the table below is not.
    hosts::Options const given = options_of({ "--headless", "--record", "run.ANS", "--baud", "2400", "--rows", "25",
        "--sauce-title", "Café│", "--sauce-author", "", "--sauce-group", "FaRoLiX", "--sauce-date", "20000229" });
    EXPECT_EQ(given.headless.baud, 2400u);
    EXPECT_EQ(given.headless.rows, 25);
    EXPECT_EQ(given.headless.sauce_title, std::optional<std::string>("Caf\x82\xb3")) << "code page 437";
    // An empty author is a value that was given, not a missing one, and is not refused.
    EXPECT_EQ(given.headless.sauce_author, "");
    EXPECT_EQ(given.headless.sauce_group, "FaRoLiX");
    EXPECT_EQ(given.headless.sauce_date, "20000229");
    hosts::Options const plain = options_of({ "--headless", "--screenshot", "x.ans" });
    EXPECT_EQ(plain.headless.baud, 38400u);
    EXPECT_EQ(plain.headless.rows, 43);
    // The title is an optional, so that no title given differs from an empty title; the date uses
    // an empty string for its absence.
    EXPECT_FALSE(plain.headless.sauce_title.has_value()) << "the title of the run";
    EXPECT_EQ(plain.headless.sauce_date, "") << "no date unless given";
    EXPECT_EQ(options_of({ "--headless", "--screenshot", "x.txt", "--rows", "24" }).headless.rows, 24);
    // 35 characters is the longest title taken. The temporary string lasts until the end of the
    // whole expression, so the view of it is still valid during the parse.
    EXPECT_EQ(options_of({ "--headless", "--screenshot", "x.xb", "--sauce-title", std::string(35, 'T') })
                  .headless.sauce_title->size(),
        35u);
    // A PNG screenshot beside a cell recording is still scaled.
    EXPECT_TRUE(options_of({ "--headless", "--record", "x.cast", "--screenshot", "x.png", "--scale", "4:3" })
                    .headless.share_size.has_value());

    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view message;
    };
    // One character over the limits of 35 and 20. These need names because the table keeps views
    // of them until the loop reads them.
    std::string const long_title(36, 'T');
    std::string const long_author(21, 'A');
    // The line speeds lie one outside the range on either side. "2024-1-1" has eight characters
    // like a proper date, so counting the length would not be enough to refuse it, and 20241301
    // fails on month 13. Options that suit only some kinds of file are refused by naming those
    // kinds.
    Case const refused[] = {
        { { "--headless", "--record", "x.ans", "--baud", "299" },
            "invalid line speed '299' (expected bits per second, 300 to 115200)" },
        { { "--headless", "--record", "x.ans", "--baud", "115201" },
            "invalid line speed '115201' (expected bits per second, 300 to 115200)" },
        { { "--headless", "--record", "x.ans", "--rows", "50" }, "invalid rows '50' (expected 43, 25 or 24)" },
        { { "--headless", "--screenshot", "x.png", "--rows", "25" },
            "--rows is for .ans and .txt screenshots and .ans recordings" },
        { { "--headless", "--record", "x.cast", "--rows", "25" },
            "--rows is for .ans and .txt screenshots and .ans recordings" },
        { { "--headless", "--screenshot", "x.ans", "--baud", "2400" }, "--baud is for .ans recordings" },
        { { "--headless", "--screenshot", "x.txt", "--sauce-title", "t" },
            "--sauce-title is for .ans and .xb screenshots and .ans recordings" },
        { { "--headless", "--record", "x.cast", "--frame-every", "10" },
            "--frame-every is for GIF recordings; an .ans or .cast recording takes 30 frames a second" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-title", long_title },
            "--sauce-title: the text is 36 characters long; it must be 0 to 35" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-author", long_author },
            "--sauce-author: the text is 21 characters long; it must be 0 to 20" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-group", "€" },
            "--sauce-group: the text holds '€' (U+20AC), which has no code page 437 form" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-date", "19990229" },
            "invalid date '19990229' (expected a date as CCYYMMDD)" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-date", "2024-1-1" },
            "invalid date '2024-1-1' (expected a date as CCYYMMDD)" },
        { { "--headless", "--screenshot", "x.ans", "--sauce-date", "20241301" },
            "invalid date '20241301' (expected a date as CCYYMMDD)" },
        { { "--baud", "2400" }, "--baud needs --headless" },
    };
    for (Case const& c : refused)
        EXPECT_EQ(error_of(parse(c.arguments)), c.message);
}

}  // namespace

namespace {

// A board's caller: --door and --telnet pick the terminal host, go with the
// terminal's and the run's options, not with each other, and only on the
// command line.
TEST(Options, BoardCallers)
{
    // No "--terminal" is needed: the door file alone selects that host, and options of the run
    // such as "--start-at" go with it.
    hosts::Options const door = options_of({ "--door", "/bbs/node1/door32.sys", "--start-at", "5" });
    EXPECT_EQ(door.host, hosts::HostKind::terminal);
    EXPECT_EQ(door.board.door_file, "/bbs/node1/door32.sys");
    EXPECT_FALSE(door.board.telnet);
    // True for a door file as well as for telnet, and false for a plain terminal run, as the last
    // check shows.
    EXPECT_TRUE(door.board.for_a_caller());
    // Naming the terminal as well is no conflict, because "--telnet" selects the same host; only a
    // different host is refused.
    hosts::Options const telnet = options_of({ "--telnet", "--charset", "utf8", "--terminal" });
    EXPECT_EQ(telnet.host, hosts::HostKind::terminal);
    EXPECT_TRUE(telnet.board.telnet);
    EXPECT_EQ(telnet.terminal.charset, hosts::TerminalCharset::utf8);
    EXPECT_FALSE(options_of({ "--terminal" }).board.for_a_caller());

    struct Case {
        std::vector<std::string_view> arguments;
        std::string_view message;
    };
    // The option that comes later is the one the message names, so swapping "--door" and
    // "--telnet" swaps the text. A missing value and an empty one after '=' are refused alike.
    std::vector<Case> const cases {
        { { "--door" }, "--door needs a value" },
        { { "--door=" }, "--door needs a value" },
        { { "--door", "a", "--telnet" }, "--telnet cannot be combined with --door" },
        { { "--telnet", "--door", "a" }, "--door cannot be combined with --telnet" },
        { { "--telnet=yes" }, "--telnet takes no value" },
        { { "--headless", "--telnet" }, "--telnet cannot be combined with another host" },
        { { "--door", "a", "--headless" }, "--headless cannot be combined with another host" },
        { { "--telnet", "--fullscreen" }, "--fullscreen is for the window" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(error_of(parse(c.arguments)), c.message) << c.arguments.front();
    // These keys are known as arguments, so the message says where they belong instead of calling
    // them unknown.
    EXPECT_EQ(error_of(parse_with_config({}, "telnet = yes\n")),
        "/home/sysop/.config/bbs-intro/config:1: 'telnet' cannot be set in a config file, only on the command line");
    EXPECT_EQ(error_of(parse_with_config({}, "door = /x\n")),
        "/home/sysop/.config/bbs-intro/config:1: 'door' cannot be set in a config file, only on the command line");
}

}  // namespace
