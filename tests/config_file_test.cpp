// Finding and reading the config file: the default places, what may be
// missing, and what is refused rather than read.
#include "hosts/program/config_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(ConfigFile, DefaultPath)
{
    EXPECT_EQ(hosts::default_config_path("/xdg", "/home/a"), "/xdg/bbs-intro/config");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    EXPECT_EQ(hosts::default_config_path("rel", "/home/a"), "/home/a/.config/bbs-intro/config");
    EXPECT_EQ(hosts::default_config_path(nullptr, "/home/a"), "/home/a/.config/bbs-intro/config");
    EXPECT_EQ(hosts::default_config_path("", ""), "");
    EXPECT_EQ(hosts::default_config_path(nullptr, nullptr), "");
    // Nor is a relative HOME a home: the file would move with the
    // directory the program starts in.
    EXPECT_EQ(hosts::default_config_path(nullptr, "home/a"), "");
    EXPECT_EQ(hosts::default_config_path("rel", "."), "");
}

TEST(ConfigFile, SystemPaths)
{
    using Paths = std::vector<std::string>;
    EXPECT_EQ(hosts::system_config_paths(nullptr), Paths { "/etc/xdg/bbs-intro/config" });
    EXPECT_EQ(hosts::system_config_paths(""), Paths { "/etc/xdg/bbs-intro/config" });
    EXPECT_EQ(hosts::system_config_paths("/kiosk:/etc/xdg"),
        (Paths { "/kiosk/bbs-intro/config", "/etc/xdg/bbs-intro/config" }));
    // Relative and empty entries are no places; with none left, the default.
    EXPECT_EQ(hosts::system_config_paths("rel::/opt/xdg"), Paths { "/opt/xdg/bbs-intro/config" });
    EXPECT_EQ(hosts::system_config_paths("rel:"), Paths { "/etc/xdg/bbs-intro/config" });
}

struct ConfigFileFixture : test_support::ScratchDirectory {
    ConfigFileFixture()
        : ScratchDirectory("config_test")
    {
    }

    std::string write(std::string const& name, std::string const& text)
    {
        std::string const path = (directory / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

std::string error_of(std::variant<std::optional<hosts::ConfigFile>, hosts::ConfigReadError> const& read)
{
    auto const* error = std::get_if<hosts::ConfigReadError>(&read);
    return error ? error->message : "";
}

TEST_F(ConfigFileFixture, ReadsARegularFile)
{
    std::string const path = write("config", "speed = 100\n");
    auto const read = hosts::read_config_file(path, true);
    ASSERT_EQ(error_of(read), "");
    auto const& config = std::get<std::optional<hosts::ConfigFile>>(read);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->path, path);
    EXPECT_EQ(config->text, "speed = 100\n");
}

TEST_F(ConfigFileFixture, MissingUnreadableAndOddFiles)
{
    std::string const missing = (directory / "none").string();
    // The default file may be missing; a named one may not.
    auto const quiet = hosts::read_config_file(missing, false);
    EXPECT_EQ(error_of(quiet), "");
    EXPECT_FALSE(std::get<std::optional<hosts::ConfigFile>>(quiet).has_value());
    EXPECT_EQ(error_of(hosts::read_config_file(missing, true)), missing + ": No such file or directory");

    EXPECT_EQ(
        error_of(hosts::read_config_file(directory.string(), false)), directory.string() + ": not a regular file");
    // A FIFO in the file's place is refused at once rather than waited on.
    std::string const fifo = (directory / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(error_of(hosts::read_config_file(fifo, false)), fifo + ": not a regular file");

    std::string const large = write("large", std::string(hosts::largest_config_file + 1, '#'));
    EXPECT_EQ(error_of(hosts::read_config_file(large, true)), large + ": longer than 65536 bytes");

    if (geteuid() != 0) {
        std::string const locked = write("locked", "speed = 1\n");
        chmod(locked.c_str(), 0);
        EXPECT_EQ(error_of(hosts::read_config_file(locked, false)), locked + ": Permission denied");
    }
}

}  // namespace
