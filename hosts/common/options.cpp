/*
 * Turns the command line into one ParseResult: a filled Options, a request for the help or version
 * text, or the first error met. A single left-to-right pass checks each value and stores it in
 * Options, while local flags note which hosts' options were used. Whether those options suit the
 * chosen host is settled only after the pass, so `--iterations 5 --headless` is as good as the
 * other order. Nothing is printed and no file is opened here; the caller acts on the result.
 */
#include "hosts/common/options.h"

#include <charconv>
#include <limits>

namespace hosts {

namespace {

// The defaults quoted here (250 per second, 10 iterations per frame, 0 iterations) are plain text,
// not taken from Options, so a change to the initial values there must be repeated here.
constexpr std::string_view usage = R"(Usage: bbs-intro [OPTION]...
Shows the BBS advertisement intro until a key is pressed.

With no options the intro runs in a window (or, where no window can be
opened and standard output is a terminal, in the terminal).

Window:
  --fullscreen           start in desktop fullscreen (Alt+Enter toggles)
  --window WxH           start with a window of W by H pixels
  --aspect 4:3|square    4:3 as on the original display (default), or
                         square pixels
  --filter sharp|nearest scale by whole factors and smooth only the last
                         step (default), or nearest neighbour throughout
  --speed N|max          main-loop iterations per second (default 250),
                         or flat out

Terminal:
  --terminal             draw the intro with text cells in this terminal
  --colors 16|256|24bit  colour depth (default: from COLORTERM and TERM)
  --speed N|max          as for the window

Headless:
  --headless             no display and no keyboard
  --iterations N         run N main-loop iterations after the set-up
                         (default 0: the picture right after the set-up)
  --screenshot FILE.png  write the raster as a 640x350 PNG when the run ends
  --record FILE.gif      record the run as an animated GIF that plays at
                         250 iterations per second, like the window
  --frame-every N        one frame of the recording every N iterations
                         (default 10: 25 frames per second)

  --help                 show this help and exit
  --version              show the version and exit

Any key that the PC reports ends the intro; Shift, Ctrl or Alt alone do not.
Standard input redirected from a file or a pipe ends it at the first poll.
)";

// Succeeds only when the whole text is one number that fits the type. from_chars skips no spaces
// and takes no plus sign, and stops at the first character it cannot use, so "12x" leaves `end`
// short of the text's end and is refused. Overflow comes back as an error, not a wrapped value,
// and an unsigned Number refuses a minus sign.
template<typename Number> std::optional<Number> parse_number(std::string_view text)
{
    Number value {};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::string_view usage_text()
{
    return usage;
}

std::string_view version_text()
{
    return "bbs-intro 1.0\n";
}

ParseResult parse_options(std::vector<std::string_view> const& arguments)
{
    Options options;
    // `host_given` tells a window that is merely the default from a host that was asked for;
    // without it the first `--terminal` would clash with the default. Naming the same host twice
    // is accepted, while `--headless --terminal` is an error.
    auto const choose_host = [&](HostKind kind, std::string_view flag) -> std::optional<OptionError> {
        if (options.host_given && options.host != kind)
            return OptionError { std::string(flag) + " cannot be combined with another host" };
        options.host = kind;
        options.host_given = true;
        return std::nullopt;
    };
    // These record that an option was given, not what it was set to, so `--aspect 4:3` counts as a
    // window option although it repeats the default.
    bool speed_given = false;
    bool headless_only_given = false;
    bool window_only_given = false;
    bool terminal_only_given = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::optional<std::string_view> inline_value;
        // Splits at the first equals sign only: `--screenshot=a=b.png` has the value "a=b.png".
        // `argument` is cut down to the name for the comparisons below, while arguments[i] keeps
        // the full text.
        if (argument.starts_with("--")) {
            if (auto const equals = argument.find('='); equals != std::string_view::npos) {
                inline_value = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
            }
        }
        // Taking the value from the next argument moves `i` on, so the loop does not read it again
        // as an option. Call it at most once per option, or it would swallow a further argument.
        // The next argument is taken as it stands, even if it begins with dashes.
        auto const value = [&]() -> std::optional<std::string_view> {
            if (inline_value)
                return inline_value;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        auto const missing = [&] { return OptionError { std::string(argument) + " needs a value" }; };
        auto const no_value_allowed = [&]() { return inline_value.has_value(); };

        if (argument == "--help" || argument == "-h") {
            // Returns at once: arguments after this one are not looked at, but an error in an
            // earlier one has already won.
            return ShowHelp {};
        } else if (argument == "--version") {
            return ShowVersion {};
        } else if (argument == "--headless" || argument == "--terminal") {
            if (no_value_allowed())
                return OptionError { std::string(argument) + " takes no value" };
            if (auto error = choose_host(argument == "--headless" ? HostKind::headless : HostKind::terminal, argument))
                return *error;
        } else if (argument == "--iterations") {
            auto const text = value();
            if (!text)
                return missing();
            auto const number = parse_number<std::uint64_t>(*text);
            if (!number)
                return OptionError { "invalid iteration count '" + std::string(*text) + "'" };
            options.iterations = *number;
            headless_only_given = true;
        } else if (argument == "--screenshot") {
            auto const text = value();
            // An empty path, as in `--screenshot=`, counts as missing, because an empty string in
            // Options is also the state when no path was given.
            if (!text || text->empty())
                return missing();
            options.screenshot_path = std::string(*text);
            headless_only_given = true;
        } else if (argument == "--record") {
            auto const text = value();
            if (!text || text->empty())
                return missing();
            options.recording_path = std::string(*text);
            headless_only_given = true;
        } else if (argument == "--frame-every") {
            auto const text = value();
            if (!text)
                return missing();
            auto const number = parse_number<std::uint32_t>(*text);
            // The null test comes first, so the number is read only when there is one.
            if (!number || *number == 0 || *number > 1'000'000)
                return OptionError { "invalid frame interval '" + std::string(*text)
                    + "' (expected iterations per frame, 1 to 1000000)" };
            options.iterations_per_frame = *number;
            headless_only_given = true;
        } else if (argument == "--fullscreen") {
            if (no_value_allowed())
                return OptionError { "--fullscreen takes no value" };
            options.fullscreen = true;
            window_only_given = true;
        } else if (argument == "--window") {
            auto const text = value();
            if (!text)
                return missing();
            // Splits at the first lower-case x. "640x350x2" leaves "350x2" for the height, which
            // parse_number refuses; with no x at all both sides stay empty and the check below
            // reports it.
            auto const x = text->find('x');
            std::optional<int> width;
            std::optional<int> height;
            if (x != std::string_view::npos) {
                width = parse_number<int>(text->substr(0, x));
                height = parse_number<int>(text->substr(x + 1));
            }
            // int lets a minus sign through parse_number; the lower bounds turn such sizes away.
            if (!width || !height || *width < 64 || *height < 35 || *width > 16384 || *height > 16384)
                return OptionError { "invalid window size '" + std::string(*text)
                    + "' (expected WxH, from 64x35 to 16384x16384)" };
            options.window_size = std::pair { *width, *height };
            window_only_given = true;
        } else if (argument == "--aspect") {
            auto const text = value();
            if (!text)
                return missing();
            if (*text == "4:3")
                options.aspect = AspectMode::four_by_three;
            else if (*text == "square")
                options.aspect = AspectMode::square;
            else
                return OptionError { "invalid aspect '" + std::string(*text) + "' (expected 4:3 or square)" };
            window_only_given = true;
        } else if (argument == "--filter") {
            auto const text = value();
            if (!text)
                return missing();
            if (*text == "sharp")
                options.filter = ScaleFilter::sharp;
            else if (*text == "nearest")
                options.filter = ScaleFilter::nearest;
            else
                return OptionError { "invalid filter '" + std::string(*text) + "' (expected sharp or nearest)" };
            window_only_given = true;
        } else if (argument == "--speed") {
            auto const text = value();
            if (!text)
                return missing();
            if (*text == "max") {
                // The field starts out holding the default pace, so flat out has to clear it
                // explicitly.
                options.iterations_per_second = std::nullopt;
            } else {
                auto const number = parse_number<std::uint32_t>(*text);
                // At a pace of 0 IterationPacer never owes an iteration and the run would hold
                // still. At the upper limit its product for one second is 10^9 times 10^8, or
                // 10^17, which fits its 64-bit account.
                if (!number || *number == 0 || *number > 100'000'000)
                    return OptionError { "invalid speed '" + std::string(*text)
                        + "' (expected iterations per second, 1 to 100000000, or max)" };
                options.iterations_per_second = *number;
            }
            speed_given = true;
        } else if (argument == "--colors" || argument == "--colours") {
            auto const text = value();
            if (!text)
                return missing();
            if (*text == "16")
                options.colours = TerminalColours::ansi16;
            else if (*text == "256")
                options.colours = TerminalColours::indexed256;
            else if (*text == "24bit")
                options.colours = TerminalColours::direct24;
            else
                return OptionError { "invalid colour depth '" + std::string(*text) + "' (expected 16, 256 or 24bit)" };
            terminal_only_given = true;
        } else {
            // Quotes the argument as typed, with any `=value` part. value() has not run on this
            // path, so `i` still points at it. Plain words without dashes end up here too.
            return OptionError { "unknown option '" + std::string(arguments[i]) + "'" };
        }
    }

    // From here on the host is final. When several of these checks would fail, the first one gives
    // the message.
    if (headless_only_given && options.host != HostKind::headless)
        return OptionError { "--iterations, --screenshot, --record and --frame-every need --headless" };
    if (window_only_given && options.host != HostKind::window)
        return OptionError { "--fullscreen, --window, --aspect and --filter are for the window" };
    if (terminal_only_given && options.host != HostKind::terminal)
        return OptionError { "--colors needs --terminal" };
    // Speed has its own flag because two hosts accept it; headless refuses even `--speed max`.
    if (speed_given && options.host == HostKind::headless)
        return OptionError { "--speed is for the window and the terminal; headless runs flat out" };
    return options;
}

}  // namespace hosts
