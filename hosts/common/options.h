// The command line. The options belong to the hosts, not to the intro: with
// no arguments the program is the intro itself, in a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hosts {

enum class HostKind { window, terminal, headless };
enum class AspectMode { four_by_three, square };
enum class ScaleFilter { sharp, nearest };
enum class TerminalColours { automatic, ansi16, indexed256, direct24 };

struct Options {
    HostKind host = HostKind::window;
    bool host_given = false;

    // Headless.
    std::uint64_t iterations = 0;
    std::string screenshot_path;
    std::string recording_path;
    std::uint32_t iterations_per_frame = 10;

    // Window.
    bool fullscreen = false;
    std::optional<std::pair<int, int>> window_size;
    AspectMode aspect = AspectMode::four_by_three;
    ScaleFilter filter = ScaleFilter::sharp;
    // Main-loop iterations per second; nullopt runs the loop flat out.
    std::optional<std::uint32_t> iterations_per_second = default_iterations_per_second;

    // Terminal.
    TerminalColours colours = TerminalColours::automatic;

    static constexpr std::uint32_t default_iterations_per_second = 250;
};

struct ShowHelp { };
struct ShowVersion { };
struct OptionError {
    std::string message;
};

using ParseResult = std::variant<Options, ShowHelp, ShowVersion, OptionError>;

ParseResult parse_options(std::vector<std::string_view> const& arguments);

// The text of --help; the README repeats it.
std::string_view usage_text();
std::string_view version_text();

}  // namespace hosts
