// The command line: every option, its values and the errors.
#include "hosts/common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

hosts::ParseResult parse(std::vector<std::string_view> const& arguments)
{
    return hosts::parse_options(arguments);
}

hosts::Options options_of(std::vector<std::string_view> const& arguments)
{
    auto const result = parse(arguments);
    EXPECT_TRUE(std::holds_alternative<hosts::Options>(result));
    if (auto const* error = std::get_if<hosts::OptionError>(&result))
        ADD_FAILURE() << error->message;
    return std::holds_alternative<hosts::Options>(result) ? std::get<hosts::Options>(result) : hosts::Options {};
}

TEST(Options, NoArgumentsIsTheIntroInAWindow)
{
    hosts::Options const options = options_of({});
    EXPECT_EQ(options.host, hosts::HostKind::window);
    EXPECT_EQ(options.aspect, hosts::AspectMode::four_by_three);
    EXPECT_EQ(options.filter, hosts::ScaleFilter::sharp);
    EXPECT_EQ(options.iterations_per_second, 250u);
    EXPECT_FALSE(options.fullscreen);
}

TEST(Options, HeadlessRun)
{
    hosts::Options const options = options_of({ "--headless", "--iterations", "1000", "--screenshot", "out.png" });
    EXPECT_EQ(options.host, hosts::HostKind::headless);
    EXPECT_EQ(options.iterations, 1000u);
    EXPECT_EQ(options.screenshot_path, "out.png");
    EXPECT_EQ(options_of({ "--headless", "--iterations=0" }).iterations, 0u);
    hosts::Options const recording = options_of({ "--headless", "--record", "run.gif", "--frame-every", "25" });
    EXPECT_EQ(recording.recording_path, "run.gif");
    EXPECT_EQ(recording.iterations_per_frame, 25u);
    EXPECT_EQ(options_of({ "--headless" }).iterations_per_frame, 10u);
}

TEST(Options, WindowAndTerminalValues)
{
    hosts::Options const window = options_of(
        { "--window", "640x480", "--aspect", "square", "--filter", "nearest", "--speed", "max", "--fullscreen" });
    EXPECT_EQ(window.window_size, (std::pair { 640, 480 }));
    EXPECT_EQ(window.aspect, hosts::AspectMode::square);
    EXPECT_EQ(window.filter, hosts::ScaleFilter::nearest);
    EXPECT_FALSE(window.iterations_per_second.has_value());
    EXPECT_TRUE(window.fullscreen);
    hosts::Options const terminal = options_of({ "--terminal", "--colors", "256", "--speed", "1000" });
    EXPECT_EQ(terminal.host, hosts::HostKind::terminal);
    EXPECT_EQ(terminal.colours, hosts::TerminalColours::indexed256);
    EXPECT_EQ(terminal.iterations_per_second, 1000u);
}

TEST(Options, HelpAndVersion)
{
    EXPECT_TRUE(std::holds_alternative<hosts::ShowHelp>(parse({ "--help" })));
    EXPECT_TRUE(std::holds_alternative<hosts::ShowVersion>(parse({ "--version" })));
    // Every option the parser takes is described in the help.
    for (char const* flag : { "--fullscreen", "--window", "--aspect", "--filter", "--speed", "--terminal", "--colors",
             "--headless", "--iterations", "--screenshot", "--record", "--frame-every", "--help", "--version" })
        EXPECT_NE(hosts::usage_text().find(flag), std::string_view::npos) << flag;
}

TEST(Options, Errors)
{
    std::vector<std::vector<std::string_view>> const bad = {
        { "--bogus" },
        { "extra" },
        { "--headless", "--iterations" },
        { "--headless", "--iterations", "-1" },
        { "--headless", "--iterations", "12x" },
        { "--headless", "--screenshot" },
        { "--headless", "--record" },
        { "--headless", "--frame-every", "0" },
        { "--record", "x.gif" },  // headless only
        { "--iterations", "5" },  // headless only
        { "--window", "100" },
        { "--window", "0x0" },
        { "--window", "20x10" },
        { "--aspect", "16:9" },
        { "--filter", "blur" },
        { "--speed", "0" },
        { "--speed", "fast" },
        { "--colors", "8" },
        { "--colors", "256" },  // terminal only
        { "--headless", "--terminal" },
        { "--headless", "--speed", "10" },
        { "--terminal", "--fullscreen" },
        { "--headless=yes" },
    };
    for (auto const& arguments : bad) {
        auto const result = parse(arguments);
        auto const* error = std::get_if<hosts::OptionError>(&result);
        std::string joined;
        for (auto const argument : arguments)
            joined += std::string(argument) + " ";
        ASSERT_NE(error, nullptr) << joined;
        EXPECT_FALSE(error->message.empty()) << joined;
        EXPECT_EQ(error->message.find('\n'), std::string::npos) << joined;
    }
}

}  // namespace
