// The command line as the program takes it: which config files go under
// it, which are passed over or refused, and the checks across options.
#include "hosts/program/read_options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

// Feeds `hosts::read_options` argument lists together with made-up config search paths, and
// compares a one-line summary of each result, plus its notices, with the expected text. The
// fixture writes the config files below its scratch directory, and the test passes their paths in
// as the environment. `outcome()` flattens the result variant to a string, so that one table can
// hold runs, help and errors alike. The files are written once, before the table is built, and the
// cases share them.
struct ReadOptionsFixture : test_support::ScratchDirectory {
    ReadOptionsFixture()
        : ScratchDirectory("read_options_test")
    {
    }

    // Writes `text` to `name` (a path below the scratch directory) and
    // gives its whole path.
    std::string write(std::string const& name, std::string const& text) const
    {
        std::filesystem::path const path = directory / name;
        // An ofstream does not create missing directories: without this, `user/bbs-intro/config`
        // would not open and the text would be lost without an error here.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    // Only joins the names and creates nothing, so it can also name a file that must not exist,
    // such as `none` or `missing`.
    std::string path(std::string const& name) const { return (directory / name).string(); }
};

// What a read came to, in a word and its detail, for the table below.
std::string outcome(hosts::ReadOptions const& read)
{
    // A rate that is not set reads as 0, the same as a rate of 0 given outright.
    if (auto const* options = std::get_if<hosts::Options>(&read.result))
        return "run at " + std::to_string(options->run.iterations_per_second.value_or(0)) + " banner "
            + std::string(options->texts.banner.view());
    if (std::holds_alternative<hosts::ShowHelp>(read.result))
        return "help";
    if (std::holds_alternative<hosts::ShowVersion>(read.result))
        return "version";
    if (auto const* error = std::get_if<hosts::OptionError>(&read.result))
        return "option error: " + error->message;
    // The one alternative left; `std::get` throws if the variant holds anything else, so a new
    // kind of result cannot pass as a config error.
    return "config error: " + std::get<hosts::ConfigReadError>(read.result).message;
}

TEST_F(ReadOptionsFixture, ConfigFilesGoUnderTheCommandLine)
{
    // `kiosk` is never created, so the search has to go on to the second entry of the
    // colon-separated list.
    std::string const system_dirs = path("kiosk") + ":" + path("system");
    // The system file sets both keys and the user's only the speed, so "run at 50 banner SYSTEM"
    // shows that files are merged key by key.
    write("system/bbs-intro/config", "banner = SYSTEM\nspeed = 100\n");
    write("user/bbs-intro/config", "speed = 50\n");
    write("named", "banner = NAMED\n");
    // A user config path that runs through a file cannot be read.
    write("blocked", "");
    std::string const user = path("user");
    std::string const through_a_file = path("blocked") + "/x";
    std::string const none = path("none");
    std::string const named = path("named");
    std::string const missing = path("missing");
    std::string const defaults = "run at " + std::to_string(hosts::default_iterations_per_second) + " banner "
        + std::string(hosts::Options {}.texts.banner.view());

    struct Case {
        char const* what;
        // The views point into strings such as `named` and `missing` above, which must outlive the
        // table.
        std::vector<std::string_view> arguments;
        hosts::ConfigEnvironment environment;
        std::string outcome;
        std::vector<std::string> notices;
    };
    Case const cases[] = {
        { "no files: the defaults", {}, { none.c_str(), none.c_str(), nullptr }, defaults, {} },
        { "the first system directory that has one, then the user's", {},
            { system_dirs.c_str(), user.c_str(), nullptr }, "run at 50 banner SYSTEM", {} },
        { "the command line wins", { "--speed", "20" }, { system_dirs.c_str(), user.c_str(), nullptr },
            "run at 20 banner SYSTEM", {} },
        { "--config instead of the default files", { "--config", named },
            { system_dirs.c_str(), user.c_str(), nullptr },
            defaults.substr(0, defaults.find(" banner ")) + " banner NAMED", {} },
        { "a --config file must be there", { "--config", missing }, { system_dirs.c_str(), user.c_str(), nullptr },
            "config error: " + missing + ": No such file or directory", {} },
        { "a default file that cannot be read is passed over", {},
            { system_dirs.c_str(), through_a_file.c_str(), nullptr }, "run at 100 banner SYSTEM",
            { through_a_file + "/bbs-intro/config: Not a directory (config file passed over)" } },
        { "the help needs no config file", { "--config", missing, "--help" }, {}, "help", {} },
        { "one file for the recording and the screenshot",
            { "--headless", "--record", "a.gif", "--screenshot", "./a.gif" }, { none.c_str(), none.c_str(), nullptr },
            "option error: --record 'a.gif' and --screenshot './a.gif' name the same file", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        hosts::ReadOptions const read = hosts::read_options(c.arguments, c.environment);
        EXPECT_EQ(outcome(read), c.outcome);
        EXPECT_EQ(read.notices, c.notices);
    }
}

}  // namespace
