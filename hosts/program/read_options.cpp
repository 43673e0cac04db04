#include "hosts/program/read_options.h"

#include "hosts/files/replacement_file.h"
#include "hosts/messages/message_text.h"

#include <optional>
#include <utility>

namespace hosts {

namespace {

// The config files that go under the command line, or the reason the one
// named with --config cannot be read.
std::variant<std::vector<ConfigFile>, ConfigReadError> config_files(
    Options const& first, ConfigEnvironment const& environment, std::vector<std::string>& notices)
{
    std::vector<ConfigFile> configs;
    if (!first.config_path.empty()) {
        auto read = read_config_file(first.config_path, true);
        if (auto* error = std::get_if<ConfigReadError>(&read))
            return std::move(*error);
        configs.push_back(std::move(*std::get<std::optional<ConfigFile>>(read)));
        return configs;
    }
    // A default file that cannot be read is passed over, as a missing one
    // is, with a line to say so.
    auto const take = [&](std::string const& path) {
        auto read = read_config_file(path, false);
        if (auto const* error = std::get_if<ConfigReadError>(&read)) {
            notices.push_back(error->message + " (config file passed over)");
            return true;
        }
        auto& config = std::get<std::optional<ConfigFile>>(read);
        if (!config)
            return false;
        configs.push_back(std::move(*config));
        return true;
    };
    for (std::string const& path : system_config_paths(environment.xdg_config_dirs)) {
        if (take(path))
            break;
    }
    if (std::string const path = default_config_path(environment.xdg_config_home, environment.home); !path.empty())
        take(path);
    return configs;
}

}  // namespace

ReadOptions read_options(std::vector<std::string_view> const& arguments, ConfigEnvironment const& environment)
{
    ReadOptions read;
    ParseResult parsed = parse_options(arguments);
    if (auto const* first = std::get_if<Options>(&parsed)) {
        auto configs = config_files(*first, environment, read.notices);
        if (auto* error = std::get_if<ConfigReadError>(&configs)) {
            read.result = std::move(*error);
            return read;
        }
        auto const& files = std::get<std::vector<ConfigFile>>(configs);
        if (!files.empty())
            parsed = parse_options(arguments, files);
    }
    std::visit([&](auto& result) { read.result = std::move(result); }, parsed);
    // One file cannot hold both the recording and the picture; refused
    // before anything runs or is written.
    if (auto const* options = std::get_if<Options>(&read.result)) {
        HeadlessSettings const& headless = options->headless;
        if (!headless.recording_path.empty() && !headless.screenshot_path.empty()
            && same_replacement_target(headless.recording_path, headless.screenshot_path))
            read.result = OptionError { "--record " + quoted(headless.recording_path) + " and --screenshot "
                + quoted(headless.screenshot_path) + " name the same file" };
    }
    return read;
}

}  // namespace hosts
