/*
 * Turns config files and the command line into one Options value, or into an error or a request
 * for the help or the version. Each option is a table row whose `read` function checks the text
 * and writes into the shared Parse; a non-empty string from it is an error and ends the parse.
 * parse_options applies the config files first and then the arguments from left to right, so a
 * later value replaces an earlier one. It also lists the rows used on the command line in `given`.
 * Checks that involve several options go over that list only after the last argument, when the
 * host, the window and the file names are settled.
 */
#include "hosts/program/options.h"

#include "display/graphics_surface.h"
#include "hosts/files/video_path.h"
#include "hosts/messages/message_text.h"
#include "hosts/program/option_rows.h"
#include "hosts/program/version.h"
#include "intro/code_page_437.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>

namespace hosts::options_detail {

namespace {

// Builds the message for a refused value: `what` names the kind of value, `text` is the input as
// typed, and `expected` completes the part in brackets. The readers return it directly, so it must
// never be empty, since an empty string means success to them.
std::string invalid(std::string_view what, std::string_view text, std::string_view expected)
{
    return "invalid " + std::string(what) + " " + quoted(text) + " (expected " + std::string(expected) + ")";
}

// A whole number from `lowest` to `highest`.
template<typename Number>
std::string read_number(
    Number& target, std::string_view text, std::string_view what, Number lowest, Number highest, std::string_view unit)
{
    // `target` stays as it was unless the text parses and lies within both limits, which are
    // themselves allowed. For --baud, 300 and 115200 pass, while 299 is refused with "expected
    // bits per second, 300 to 115200". Callers name Number explicitly, so that plain literals such
    // as 0 convert to the type of the field.
    std::optional<Number> const number = parse_number<Number>(text);
    if (!number || *number < lowest || *number > highest)
        return invalid(
            what, text, std::string(unit) + ", " + std::to_string(lowest) + " to " + std::to_string(highest));
    target = *number;
    return {};
}

// Pairs a word of the command line with the value it stands for. The same array serves
// read_choice, which goes from word to value, and choice_text, which goes back for the help, so
// the two cannot drift apart.
template<typename Enum> struct Choice {
    std::string_view text;
    Enum value;
};

// One of a few words.
template<typename Enum, std::size_t count>
std::string read_choice(
    Enum& target, std::string_view text, std::string_view what, std::array<Choice<Enum>, count> const& choices)
{
    // The comparison is exact, with no abbreviations and no folding of upper case: "Sharp" does
    // not match "sharp".
    for (Choice<Enum> const& choice : choices) {
        if (choice.text == text) {
            target = choice.value;
            return {};
        }
    }
    // No word matched, so the message lists them in table order. With the three row counts, i = 0
    // adds nothing before "43", i = 1 adds ", " and i = 2, the last, adds " or ", which gives "43,
    // 25 or 24". With two choices the comma never appears: "4:3 or square".
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) {
        expected += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        expected += choices[i].text;
    }
    return invalid(what, text, expected);
}

// The reverse of read_choice, used to show a default in the help. A value that is missing from
// `choices` gives an empty string rather than an error, so a new default needs its word in the
// array to be shown.
template<typename Enum, std::size_t count>
std::string choice_text(Enum value, std::array<Choice<Enum>, count> const& choices)
{
    for (Choice<Enum> const& choice : choices) {
        if (choice.value == value)
            return std::string(choice.text);
    }
    return {};
}

std::string read_path(std::string& target, std::string_view name, std::string_view text)
{
    // An empty path is refused because elsewhere an empty string means that no file was given, as
    // in the tests of `recording_path` and `door_file`. An argument such as --record= gets this
    // far with an empty value. The file itself is not opened or looked up here.
    if (text.empty())
        return std::string(name) + " needs a value";
    target = std::string(text);
    return {};
}

// A text to show, UTF-8 on the command line, code page 437 in the intro.
std::string read_text(intro::ByteString& target, std::string_view name, std::string_view text, std::int16_t shortest)
{
    // `shortest` is 1 for the banner, which must not be empty, and 0 for the credit lines, which
    // may be blanked. The refusal is the end of a sentence, and the lines below put the option's
    // name and "the text" in front of it.
    intro::TextConversion converted = intro::convert_utf8_text(text, shortest, intro::longest_text);
    if (!converted.refusal.empty())
        return std::string(name) + ": the text " + converted.refusal;
    target = converted.text;
    return {};
}

// A SAUCE field: UTF-8 on the command line, code page 437 in the file.
std::string read_sauce_text(std::string& target, std::string_view name, std::string_view text, std::int16_t longest)
{
    // The lower limit is 0, so an empty value is a valid way to blank a field. `longest` comes
    // from the row: 35 for the title, 20 for the author and the group.
    intro::TextConversion converted = intro::convert_utf8_text(text, 0, longest);
    if (!converted.refusal.empty())
        return std::string(name) + ": the text " + converted.refusal;
    // The view points into `converted`, which ends with this function, so the bytes are copied
    // into a string of their own.
    target = std::string(converted.text.view());
    return {};
}

// A date as CCYYMMDD, from 1900 to 9999.
std::string read_sauce_date(std::string& target, std::string_view text)
{
    // Reads `count` digits from position `at`. A part that cannot be parsed becomes 0, which is
    // below the smallest year, month and day and so is refused by the range checks.
    auto const digits
        = [&](std::size_t at, std::size_t count) { return parse_number<int>(text.substr(at, count)).value_or(0); };
    // The length and the digits are checked before any part is cut out, because substr throws when
    // it starts past the end of the text. This also refuses signs, spaces and separators such as
    // those in 2024-02-29.
    bool valid = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (valid) {
        int const year = digits(0, 4);
        int const month = digits(4, 2);
        int const day = digits(6, 2);
        // The Gregorian rule: 2024 is a leap year, 1900 is not because it divides by 100 but not
        // by 400, and 2000 is.
        bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        constexpr std::array<int, 12> month_days = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        // The month must be checked before it is used as an index: month 0 would turn into a huge
        // position in `month_days`, and the && stops before that. For 20240229 the limit is 28 + 1
        // = 29 and the date passes; for 19000229 it stays 28 and the date is refused.
        valid = year >= 1900 && month >= 1 && month <= 12 && day >= 1
            && day <= month_days[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
    }
    if (!valid)
        return invalid("date", text, "a date as CCYYMMDD");
    target = std::string(text);
    return {};
}

// Selects the host for a run. `host_given` tells a host that was asked for from the default one,
// so the first choice may differ from the default, but a second must agree with the first. Thus
// --terminal with --telnet is accepted, as both mean the terminal host, while --terminal with
// --headless is refused.
std::string choose_host(Parse& parse, HostKind kind, std::string_view name)
{
    Options& options = parse.options;
    if (options.host_given && options.host != kind)
        return std::string(name) + " cannot be combined with another host";
    options.host = kind;
    options.host_given = true;
    return {};
}

// One window to draw into, given once.
std::string choose_target(Parse& parse, WindowTarget target, std::uint32_t id, std::string_view name)
{
    WindowSettings& window = parse.options.window;
    // The target is `own` until one of these options is read. After that only the same target with
    // the same id is accepted: --window-id 5 twice passes, --window-id 5 with --window-id 6 does
    // not, and neither does --root with any --window-id. --root passes 0 as its id, so repeating
    // it is harmless.
    if (window.target != WindowTarget::own && (window.target != target || window.window_id != id))
        return std::string(name) + " cannot be combined with another window to draw into";
    window.target = target;
    window.window_id = id;
    return {};
}

// The words here are also written out in the `value` text of the option's row, which the help
// shows. A choice added to one of these arrays is accepted at once, but the help names it only
// when that text is changed too.
constexpr std::array aspect_choices {
    Choice<AspectMode> { "4:3", AspectMode::four_by_three },
    Choice<AspectMode> { "square", AspectMode::square },
};
constexpr std::array filter_choices {
    Choice<ScaleFilter> { "sharp", ScaleFilter::sharp },
    Choice<ScaleFilter> { "nearest", ScaleFilter::nearest },
    Choice<ScaleFilter> { "crt", ScaleFilter::crt },
};
constexpr std::array colour_choices {
    Choice<TerminalColours> { "16", TerminalColours::ansi16 },
    Choice<TerminalColours> { "256", TerminalColours::indexed256 },
    Choice<TerminalColours> { "24bit", TerminalColours::direct24 },
};

// Here the value is the number itself. read_choice deduces its type from both the array and the
// field it fills, so this type must be exactly that of `frames_per_second`; an array of plain int
// would not compile.
constexpr std::array frame_rate_choices {
    Choice<std::uint32_t> { "50", 50 },
    Choice<std::uint32_t> { "60", 60 },
};
constexpr std::array row_choices {
    Choice<int> { "43", 43 },
    Choice<int> { "25", 25 },
    Choice<int> { "24", 24 },
};

// A yes or no for the scaled picture. The row's reader turns it into a size, since the settings
// keep only `share_size` and no separate scale.
constexpr std::array scale_choices {
    Choice<bool> { "4:3", true },
    Choice<bool> { "none", false },
};
// --scale 4:3: three lines per raster line, so only the width is smoothed.
constexpr int four_by_three_width = 1400;
// Three times the raster's 350 lines. The width of 1400 is 1050 * 4 / 3, which is 2.1875 times the
// raster's 640 pixels and so not a whole factor.
constexpr int four_by_three_height = 1050;
// The limit for --size as it is read. A video has the lower limit below, which can be checked only
// at the end, because --record may come after --size on the command line.
constexpr int largest_share_side = 8192;
// Past 4096 pixels a side a video is beyond what common players decode, and the
// H.264 encoder alone needs some 200 MB a megapixel (about 11 GB at 8192x8192).
constexpr int largest_video_side = 4096;

// "WxH" with each side from its smallest to `largest`.
std::optional<std::pair<int, int>> parse_size(
    std::string_view text, int smallest_width, int smallest_height, int largest)
{
    // Splits at the first small x: "1400x1050" gives 1400 and 1050. Without an x there is no size
    // at all.
    auto const x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    std::optional<int> const width = parse_number<int>(text.substr(0, x));
    std::optional<int> const height = parse_number<int>(text.substr(x + 1));
    // Both parts must have been parsed before they are compared, as reading an empty optional is
    // undefined; the order of the tests sees to that. The limits themselves are allowed, so a
    // window may be exactly 64x35. The caller writes the message, since only it knows what the
    // size is for.
    if (!width || !height || *width < smallest_width || *height < smallest_height || *width > largest
        || *height > largest)
        return std::nullopt;
    return std::pair { *width, *height };
}

// "WxH", as the messages show a size.
std::string size_text(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

constexpr std::array graphics_choices {
    Choice<TerminalGraphics> { "auto", TerminalGraphics::automatic },
    Choice<TerminalGraphics> { "sixel", TerminalGraphics::sixel },
    Choice<TerminalGraphics> { "kitty", TerminalGraphics::kitty },
    Choice<TerminalGraphics> { "cells", TerminalGraphics::cells },
};

constexpr std::array charset_choices {
    Choice<TerminalCharset> { "cp437", TerminalCharset::cp437 },
    Choice<TerminalCharset> { "utf8", TerminalCharset::utf8 },
};

// The smallest window is a tenth of the 640x350 raster on each side. These three limits are used
// both for the check and for the message of --window, so they can be changed in one place.
constexpr int smallest_window_width = 64;
constexpr int smallest_window_height = 35;
constexpr int largest_window_side = 16384;

// Every option, in the order the help lists them. The help groups them by
// the hosts that take them, each group where its first option is.
constexpr std::array option_table {
    OptionRow {
        .names = "--banner",
        .value = "TEXT",
        .hosts = every_host,
        .help = "the banner to type, 1 to 80 characters; TEXT is UTF-8 and every character needs a form in code "
                "page 437 (box drawing, blocks, accented letters and more)",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_text(parse.options.texts.banner, name, text, 1); },
    },
    OptionRow {
        .names = "--credit-line-1",
        .value = "TEXT",
        .hosts = every_host,
        .help = "the credit line under the stars, 0 to 80 characters",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_text(parse.options.texts.credit_line_1, name, text, 0); },
    },
    OptionRow {
        .names = "--credit-line-2",
        .value = "TEXT",
        .hosts = every_host,
        .help = "the credit line at the bottom, 0 to 80 characters",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_text(parse.options.texts.credit_line_2, name, text, 0); },
    },
    OptionRow {
        .names = "--config",
        .value = "FILE",
        .hosts = every_host,
        .help = "read options from FILE (default $XDG_CONFIG_HOME/bbs-intro/config, else "
                "~/.config/bbs-intro/config, over the system-wide $XDG_CONFIG_DIRS/bbs-intro/config, else "
                "/etc/xdg/bbs-intro/config): key = value lines, keys named like the long options; the command "
                "line wins",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_path(parse.options.config_path, name, text); },
        .in_config = false,
    },
    OptionRow {
        .names = "--fullscreen",
        .value = "",
        .hosts = window,
        .help = "start in desktop fullscreen (Alt+Enter toggles)",
        .read =
            [](Parse& parse, std::string_view, std::string_view) {
                parse.options.window.fullscreen = true;
                return std::string();
            },
    },
    OptionRow {
        .names = "--window",
        .value = "WxH",
        .hosts = window,
        .help = "start with a window of W by H pixels",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                std::optional<std::pair<int, int>> const size
                    = parse_size(text, smallest_window_width, smallest_window_height, largest_window_side);
                if (!size)
                    return invalid("window size", text,
                        "WxH, from " + size_text(smallest_window_width, smallest_window_height) + " to "
                            + size_text(largest_window_side, largest_window_side));
                // Set only when a size was given; until then the field keeps the default from
                // Options.
                parse.options.window.size = size;
                return std::string();
            },
    },
    OptionRow {
        .names = "--aspect",
        .value = "4:3|square",
        .hosts = window,
        .help = "4:3 as on the PC's monitor, or square pixels",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.window.aspect, text, "aspect", aspect_choices);
            },
        .shown_default = [](Options const& defaults) { return choice_text(defaults.window.aspect, aspect_choices); },
    },
    OptionRow {
        .names = "--filter",
        .value = "sharp|nearest|crt",
        .hosts = window,
        .help = "scale by whole factors and smooth only the last step, or nearest neighbour throughout; crt: "
                "sharp with dimmed scan lines, a look (Print Screen stays sharp)",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.window.filter, text, "filter", filter_choices);
            },
        .shown_default = [](Options const& defaults) { return choice_text(defaults.window.filter, filter_choices); },
    },
    OptionRow {
        .names = "--root, -root",
        .value = "",
        .hosts = window,
        .help = "draw into the screen saver's window (XSCREENSAVER_WINDOW, hex or decimal), else the root window: "
                "for xscreensaver; no keys are read, SIGTERM ends it",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view) { return choose_target(parse, WindowTarget::root, 0, name); },
        .in_config = false,
    },
    OptionRow {
        .names = "--window-id, -window-id",
        .value = "ID",
        .hosts = window,
        .help = "draw into the X window ID (hex with 0x, or decimal) and follow its size, as --root does",
        .read =
            [](Parse& parse, std::string_view name, std::string_view text) {
                // An id has its own parser because it may be written in hex or decimal: 0x1a00003
                // and 27262979 are the same window.
                std::optional<std::uint32_t> const id = parse_window_id(text);
                if (!id)
                    return invalid("window id", text, "an X window id, 0x1a00003 or 27262979");
                return choose_target(parse, WindowTarget::given, *id, name);
            },
        .in_config = false,
    },
    OptionRow {
        .names = "--terminal",
        .value = "",
        .hosts = terminal,
        .help = "draw the intro with text cells in this terminal",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view) { return choose_host(parse, HostKind::terminal, name); },
        .in_config = false,
    },
    OptionRow {
        .names = "--door",
        .value = "FILE",
        .hosts = terminal,
        .help = "show the intro to a board's caller as a door: FILE is the DOOR32.SYS drop file the board "
                "wrote (the caller's socket, serial line or standard input and output, the minutes left, ASCII "
                "or ANSI)",
        .read =
            [](Parse& parse, std::string_view name, std::string_view text) {
                // --door and --telnet each look for the other, so the pair is refused in either
                // order. The host cannot tell them apart, since both choose the terminal.
                if (parse.options.board.telnet)
                    return std::string(name) + " cannot be combined with --telnet";
                if (std::string error = read_path(parse.options.board.door_file, name, text); !error.empty())
                    return error;
                // A door is a terminal run, so --terminal need not be given as well. If another
                // host was already chosen this fails with the path already stored, which does no
                // harm because any error discards the whole parse.
                return choose_host(parse, HostKind::terminal, name);
            },
        .in_config = false,
    },
    OptionRow {
        .names = "--telnet",
        .value = "",
        .hosts = terminal,
        .help = "show the intro to a caller on a telnet connection that inetd, xinetd or systemd hands over as "
                "standard input and output",
        .read =
            [](Parse& parse, std::string_view name, std::string_view) {
                // An empty `door_file` means that no --door has been read; read_path keeps that
                // true by refusing an empty name.
                if (!parse.options.board.door_file.empty())
                    return std::string(name) + " cannot be combined with --door";
                parse.options.board.telnet = true;
                return choose_host(parse, HostKind::terminal, name);
            },
        .in_config = false,
    },
    OptionRow {
        .names = "--colors, --colours",
        .value = "16|256|24bit",
        .hosts = terminal,
        .help = "colour depth (default: from COLORTERM and TERM)",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.terminal.colours, text, "colour depth", colour_choices);
            },
    },
    OptionRow {
        .names = "--graphics",
        .value = "auto|sixel|kitty|cells",
        .hosts = terminal,
        .help = "pixels as sixel images or kitty graphics, or text cells; auto asks the terminal and takes cells "
                "inside tmux or screen",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.terminal.graphics, text, "graphics", graphics_choices);
            },
        .shown_default
        = [](Options const& defaults) { return choice_text(defaults.terminal.graphics, graphics_choices); },
    },
    OptionRow {
        .names = "--charset",
        .value = "cp437|utf8",
        .hosts = terminal,
        .help = "code page 437 and the 16 ANSI-BBS colours, cells only, for BBS terminals; or UTF-8 (default: "
                "utf8 when the locale's character set is UTF-8, else cp437)",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.terminal.charset, text, "character set", charset_choices);
            },
    },
    OptionRow {
        .names = "--speed",
        .value = "N|max",
        .hosts = displays,
        .help = "main-loop iterations per second; 0 holds the picture still (a key still ends the run); max: "
                "flat out",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                if (text == "max") {
                    // No value means no limit on the pace. It must stay distinct from 0, which is
                    // a pace of its own and holds the picture still.
                    parse.options.run.iterations_per_second = std::nullopt;
                    return std::string();
                }
                std::optional<std::uint32_t> const pace = parse_number<std::uint32_t>(text);
                if (!pace || *pace > fastest_iterations_per_second)
                    return invalid("speed", text,
                        "iterations per second, 0 to " + std::to_string(fastest_iterations_per_second) + ", or max");
                parse.options.run.iterations_per_second = *pace;
                return std::string();
            },
        .shown_default =
            [](Options const& defaults) {
                auto const pace = defaults.run.iterations_per_second;
                return pace ? std::to_string(*pace) : std::string("max");
            },
    },
    OptionRow {
        .names = "--duration",
        .value = "SECONDS",
        .hosts = displays,
        .help = "end the run after SECONDS (up to three decimals), as a key would: for kiosks and shop windows",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                // The parser checks the range as well as the form, so a missing result covers both
                // and the message states both limits.
                std::optional<std::chrono::nanoseconds> const duration = parse_duration(text);
                if (!duration)
                    return invalid("duration", text,
                        "seconds, more than 0 and at most " + std::to_string(longest_duration_seconds));
                parse.options.run.duration = *duration;
                return std::string();
            },
    },
    OptionRow {
        .names = "--start-at",
        .value = "N",
        .hosts = displays,
        .help = "run N main-loop iterations at once before the first picture",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                // The type is named because 0 is an int and the field is 64 bits wide; without it
                // the compiler could not settle on one Number for all the arguments.
                return read_number<std::uint64_t>(
                    parse.options.run.start_at, text, "--start-at", 0, largest_start_at, "iterations");
            },
    },
    OptionRow {
        .names = "--headless",
        .value = "",
        .hosts = headless,
        .help = "no display and no keyboard",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view) { return choose_host(parse, HostKind::headless, name); },
        .in_config = false,
    },
    OptionRow {
        .names = "--iterations",
        .value = "N",
        .hosts = headless,
        .help = "run N main-loop iterations after the set-up; 0 shows the picture the set-up leaves",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                // Whatever fits into 64 bits is accepted, 0 included, so the message has no range
                // to state, unlike those of the other numbers.
                std::optional<std::uint64_t> const count = parse_number<std::uint64_t>(text);
                if (!count)
                    return "invalid iteration count " + quoted(text);
                parse.options.headless.iterations = *count;
                return std::string();
            },
        .shown_default = [](Options const& defaults) { return std::to_string(defaults.headless.iterations); },
    },
    OptionRow {
        .names = "--screenshot",
        .value = "FILE",
        .hosts = headless,
        .help = "when the run ends, write the picture as a PNG: the 640x350 raster, or scaled with --scale or "
                "--size; FILE.ans: the terminal's cell picture as ANSI art (code page 437, SAUCE record); "
                "FILE.txt: the same as UTF-8 text in 24-bit colour; FILE.xb: the text grid as XBIN with the "
                "intro's font and colours",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_path(parse.options.headless.screenshot_path, name, text); },
        .in_config = false,
    },
    OptionRow {
        .names = "--record",
        .value = "FILE",
        .hosts = headless,
        .help = "record the run, playing at the default --speed: FILE.gif as an animated GIF of the raster, "
                "FILE.mp4 as H.264 video, FILE.webm as VP9 video (all three scaled with --scale or --size), "
                "FILE.ans as animated ANSI paced for --baud, FILE.cast as an asciicast of the cell picture",
        .read = [](Parse& parse, std::string_view name,
                    std::string_view text) { return read_path(parse.options.headless.recording_path, name, text); },
        .in_config = false,
    },
    OptionRow {
        .names = "--frame-every",
        .value = "N",
        .hosts = headless,
        // Unbroken spaces (\x1f) keep the ranges on one line.
        .help = "one frame of a GIF recording every N iterations, 5\x1f"
                "to\x1f"
                "163837: a GIF frame lasts "
                "2\x1f"
                "to\x1f"
                "65535 hundredths of a second, so no other interval plays at the default --speed",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_number<std::uint32_t>(parse.options.headless.iterations_per_frame, text, "frame interval",
                    shortest_frame_interval, longest_frame_interval, "iterations per frame");
            },
        .shown_default = [](Options const& defaults) { return std::to_string(defaults.headless.iterations_per_frame); },
    },
    OptionRow {
        .names = "--frame-rate",
        .value = "50|60",
        .hosts = headless,
        .help = "frames per second of an MP4 or WebM recording",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_choice(parse.options.headless.frames_per_second, text, "frame rate", frame_rate_choices);
            },
        .shown_default = [](Options const& defaults) { return std::to_string(defaults.headless.frames_per_second); },
    },
    OptionRow {
        .names = "--scale",
        .value = "4:3|none",
        .hosts = headless,
        .help = "write the screenshot, a video and a GIF at 1400x1050, the 4:3 shape, scaled as the window's sharp "
                "filter does (a GIF by its whole factors only: 1280x1050 on black), or the 640x350 raster as it is",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                bool four_by_three = false;
                if (std::string error = read_choice(four_by_three, text, "scale", scale_choices); !error.empty())
                    return error;
                // --scale and --size write the same field, so whichever is read last wins. This
                // makes --scale none useful on the command line: it removes a size that a config
                // file set and brings back the plain raster.
                parse.options.headless.share_size = four_by_three
                    ? std::optional { std::pair { four_by_three_width, four_by_three_height } }
                    : std::nullopt;
                return std::string();
            },
        .shown_default = [](Options const&) { return std::string("none"); },
    },
    OptionRow {
        .names = "--size",
        .value = "WxH",
        .hosts = headless,
        .help = "write the screenshot, a video and a GIF at W by H pixels: the largest 4:3 picture, scaled as "
                "--scale does, centred on black; a video at most 4096 pixels a side",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                // The smallest size is the raster itself, so a picture is never asked to be
                // smaller than 640x350. An odd side is accepted here, as a screenshot can have
                // one; check_recording refuses it for a video.
                std::optional<std::pair<int, int>> const size
                    = parse_size(text, display::raster_width, display::raster_height, largest_share_side);
                if (!size)
                    return invalid("size", text,
                        "WxH, from " + size_text(display::raster_width, display::raster_height) + " to "
                            + size_text(largest_share_side, largest_share_side));
                parse.options.headless.share_size = size;
                return std::string();
            },
    },
    OptionRow {
        .names = "--quiet",
        .value = "",
        .hosts = headless,
        .help = "no progress line (otherwise shown on standard error, when that is a terminal, for a run that "
                "takes more than a second)",
        .read =
            [](Parse& parse, std::string_view, std::string_view) {
                parse.options.headless.quiet = true;
                return std::string();
            },
    },
    // The cell picture's files: the rows, the line speed, the SAUCE fields.
    OptionRow {
        .names = "--rows",
        .value = "43|25|24",
        .hosts = headless,
        .help = "the rows of the .ans and .txt screenshot and the .ans recording: 25 or 24 make an 80x25 or "
                "80x24 file of grid rows 19\x1f"
                "to\x1f"
                "43 or 20\x1f"
                "to\x1f"
                "43, with the banner and both credit lines",
        .read
        = [](Parse& parse, std::string_view,
              std::string_view text) { return read_choice(parse.options.headless.rows, text, "rows", row_choices); },
        .shown_default = [](Options const& defaults) { return std::to_string(defaults.headless.rows); },
    },
    OptionRow {
        .names = "--baud",
        .value = "N",
        .hosts = headless,
        .help = "the line speed in bits per second, 300\x1f"
                "to\x1f"
                "115200, an .ans recording is paced for: "
                "shown at N bits per second it plays as long as the run",
        .read =
            [](Parse& parse, std::string_view, std::string_view text) {
                return read_number<std::uint32_t>(
                    parse.options.headless.baud, text, "line speed", 300, 115200, "bits per second");
            },
        .shown_default = [](Options const& defaults) { return std::to_string(defaults.headless.baud); },
    },
    OptionRow {
        .names = "--sauce-title",
        .value = "TEXT",
        .hosts = headless,
        .help = "the title in the SAUCE record of .ans and .xb files, 0 to 35 characters in code page 437 "
                "(default \"bbs-intro, N iterations\")",
        .read =
            [](Parse& parse, std::string_view name, std::string_view text) {
                // The title is optional and emplace() makes it present before the text is read. An
                // empty title that was asked for thus differs from no title, for which the default
                // text with the number of iterations is used. The author and the group are plain
                // strings and make no such difference.
                return read_sauce_text(parse.options.headless.sauce_title.emplace(), name, text, 35);
            },
    },
    OptionRow {
        .names = "--sauce-author",
        .value = "TEXT",
        .hosts = headless,
        .help = "the author in the SAUCE record, 0 to 20 characters",
        .read
        = [](Parse& parse, std::string_view name,
              std::string_view text) { return read_sauce_text(parse.options.headless.sauce_author, name, text, 20); },
    },
    OptionRow {
        .names = "--sauce-group",
        .value = "TEXT",
        .hosts = headless,
        .help = "the group in the SAUCE record, 0 to 20 characters",
        .read
        = [](Parse& parse, std::string_view name,
              std::string_view text) { return read_sauce_text(parse.options.headless.sauce_group, name, text, 20); },
    },
    OptionRow {
        .names = "--sauce-date",
        .value = "CCYYMMDD",
        .hosts = headless,
        .help = "the date in the SAUCE record; without it the date is blank, so that a run always writes the "
                "same file",
        .read = [](Parse& parse, std::string_view,
                    std::string_view text) { return read_sauce_date(parse.options.headless.sauce_date, text); },
    },
    OptionRow {
        .names = "-h, --help",
        .value = "",
        .hosts = program,
        .help = "show this help and exit",
        .read =
            [](Parse& parse, std::string_view, std::string_view) {
                // Stops the parse as soon as this option has been read: arguments after it are not
                // looked at, and the checks across options do not run.
                parse.finished = ShowHelp {};
                return std::string();
            },
        .in_config = false,
    },
    OptionRow {
        .names = "--version",
        .value = "",
        .hosts = program,
        .help = "show the version and exit",
        .read =
            [](Parse& parse, std::string_view, std::string_view) {
                parse.finished = ShowVersion {};
                return std::string();
            },
        .in_config = false,
    },
    OptionRow {
        .names = "--",
        .value = "",
        .hosts = program,
        .help = "end the options; bbs-intro takes no other arguments",
        .read =
            [](Parse& parse, std::string_view, std::string_view) {
                // Takes effect at the next argument, if there is one, which is then refused
                // whatever it looks like. Ending the command line with this option is therefore
                // fine.
                parse.options_ended = true;
                return std::string();
            },
    },
};

}  // namespace

std::span<OptionRow const> option_rows()
{
    // The table is a constant that lives as long as the program, so the span and the row pointers
    // taken from it never dangle.
    return option_table;
}

bool has_name(OptionRow const& row, std::string_view name)
{
    // Cuts the names off one by one and compares each as a whole. For "--root, -root" the comma is
    // at 6, so the first name is "--root" and removing 6 + 2 characters leaves "-root". The last
    // name has no comma after it; substr then takes all that is left, which is why the comparison
    // comes before the break.
    std::string_view names = row.names;
    while (!names.empty()) {
        std::size_t const comma = names.find(", ");
        if (names.substr(0, comma) == name)
            return true;
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 2);
    }
    return false;
}

OptionRow const* find_option(std::string_view name)
{
    // The first row with the name wins, so a name must not occur in two rows: the second would
    // never be reached.
    for (OptionRow const& row : option_table) {
        if (has_name(row, name))
            return &row;
    }
    return nullptr;
}

std::string join(std::span<std::string const> words)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The separator goes in front of each word but the first, and " and " in front of the
        // last. A single word comes out unchanged, and no words give an empty string.
        joined += i == 0 ? "" : i + 1 == words.size() ? " and " : ", ";
        joined += words[i];
    }
    return joined;
}

}  // namespace hosts::options_detail

namespace hosts {

using namespace options_detail;

namespace {

// Translates the chosen host into its bit of HostSet, so that one & tells whether an option's set
// includes it.
unsigned host_bit(HostKind kind)
{
    switch (kind) {
    case HostKind::window:
        return window;
    case HostKind::terminal:
        return terminal;
    case HostKind::headless:
        return headless;
    }
    // Reached only for a value outside the enumeration. It gives 0, which shares no bit with any
    // set, so options that belong to a host would be refused.
    return program;
}

// Why an option given for the wrong host is refused.
std::string wrong_host(std::string_view name, unsigned hosts)
{
    // A set of just the terminal or just headless runs can be answered with the flag to add. Other
    // sets are described instead: --fullscreen "is for the window", and --speed, which two hosts
    // take, "is for the window and the terminal".
    if (hosts == terminal)
        return std::string(name) + " needs --terminal";
    if (hosts == headless)
        return std::string(name) + " needs --headless";
    std::vector<std::string> takers;
    if (hosts & window)
        takers.emplace_back("the window");
    if (hosts & terminal)
        takers.emplace_back("the terminal");
    if (hosts & headless)
        takers.emplace_back("headless runs");
    return std::string(name) + " is for " + join(takers);
}

// Whether `path` ends in `extension` (lower case), in any case.
bool has_extension(std::string_view path, std::string_view extension)
{
    // The path must be longer than the extension, so a file named just ".ans" does not count. The
    // length test must also come first, because std::equal reads as many characters from the path
    // as the extension has and would otherwise start before its beginning.
    return path.size() > extension.size()
        && std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
            [](char wanted, char given) {
                // Only the letters A to Z of the path are lowered, independent of the locale, so
                // PICTURE.ANS matches ".ans". The extension is compared as it is and must be
                // passed in lower case.
                return (given >= 'A' && given <= 'Z' ? given - 'A' + 'a' : given) == wanted;
            });
}

// What the cell picture's files take.
std::string check_cell_files(
    HeadlessSettings const& settings, std::span<std::pair<std::string_view, OptionRow const*> const> given)
{
    // Empty when the recording is not one of the cell picture's kinds. The comparison below is
    // then false, since an empty optional equals no value.
    std::optional<CellRecording> const cells = cell_recording_for_path(settings.recording_path);
    bool const animation = cells == CellRecording::ansi;
    bool const still_text
        = has_extension(settings.screenshot_path, ".ans") || has_extension(settings.screenshot_path, ".txt");
    bool const sauce = animation || has_extension(settings.screenshot_path, ".ans")
        || has_extension(settings.screenshot_path, ".xb");
    // `given` holds only options from the command line. A config file may therefore set rows or a
    // SAUCE author for good, and a run that writes a PNG is not refused because of it.
    for (auto const& [name, row] : given) {
        if (has_name(*row, "--rows") && !animation && !still_text)
            return std::string(name) + " is for .ans and .txt screenshots and .ans recordings";
        if (has_name(*row, "--baud") && !animation)
            return std::string(name) + " is for .ans recordings";
        // Goes by the start of the name and so covers the title, the author, the group and the
        // date with one test. A new option named this way falls under the same rule.
        if (row->names.starts_with("--sauce-") && !sauce)
            return std::string(name) + " is for .ans and .xb screenshots and .ans recordings";
        // Applies to both kinds of cell recording, while --baud above is accepted for .ans alone:
        // with FILE.cast both options are refused.
        if (cells && has_name(*row, "--frame-every"))
            return std::string(name) + " is for GIF recordings; an .ans or .cast recording takes 30 frames a second";
    }
    return {};
}

// What a GIF and a video each take.
std::string check_recording(HeadlessSettings const& settings,
    std::span<std::pair<std::string_view, OptionRow const*> const> given, std::string const& size_from)
{
    bool const recording = !settings.recording_path.empty();
    // The kind is settled first, so that a mistyped extension is reported as such and not as a
    // complaint about some other option that does not suit the file. An empty path means that
    // nothing is recorded and is passed over.
    if (recording && !recording_kind_for_path(settings.recording_path))
        return "--record " + quoted(settings.recording_path)
            + ": unknown kind of recording (known: " + known_recording_extensions() + ")";
    bool const video = recording && video_codec_for_path(settings.recording_path).has_value();
    if (std::string error = check_cell_files(settings, given); !error.empty())
        return error;
    for (auto const& [name, row] : given) {
        if (has_name(*row, "--frame-rate") && !video)
            return std::string(name) + " is for MP4 and WebM recordings";
        if (has_name(*row, "--frame-every") && video)
            return std::string(name) + " is for GIF recordings; a video's frames come at --frame-rate";
    }
    // The rest concerns the picture size of a video. Without a size the video has the raster's
    // own, and there is nothing to check.
    if (!video || !settings.share_size)
        return {};
    auto const [width, height] = *settings.share_size;
    // Where the size came from: the command line, or a config file's line
    // (which a user who wrote it for screenshots must be pointed to).
    std::string const where = size_from.empty() ? std::string() : size_from + ": ";
    // The size is spelled as the user wrote it, as an option or as a config line. Only --size can
    // lead to the messages below: the 1400x1050 of --scale is even on both sides and under the
    // limit.
    std::string const given_as = size_from.empty() ? "--size " : "size = ";
    // 1401x1050 is refused here because of its width alone; one odd side is enough. The size is
    // not rounded, so the file never differs from what was asked for.
    if (width % 2 != 0 || height % 2 != 0)
        return where + "a video needs an even width and height (" + given_as + size_text(width, height) + ")";
    if (width > largest_video_side || height > largest_video_side)
        return where + "a video is at most " + std::to_string(largest_video_side) + " pixels a side (" + given_as
            + size_text(width, height) + "); a screenshot can be up to "
            + size_text(largest_share_side, largest_share_side);
    return {};
}

}  // namespace

std::string_view version_text()
{
    // The version is a macro that must expand to a string literal, as the compiler joins the three
    // pieces into one. The view therefore refers to constant data and stays valid. The line break
    // is part of the text.
    return "bbs-intro " BBS_INTRO_VERSION "\n";
}

// For a caller with at most one config file: null becomes an empty list, anything else a list of
// one. The span refers to the caller's object without copying it and is used only during the call.
ParseResult parse_options(std::vector<std::string_view> const& arguments, ConfigFile const* config)
{
    return parse_options(arguments, config ? std::span<ConfigFile const>(config, 1) : std::span<ConfigFile const>());
}

ParseResult parse_options(std::vector<std::string_view> const& arguments, std::span<ConfigFile const> configs)
{
    Parse parse;
    // The options of the command line in order, each with the name as typed, so that a message
    // says --colours to a user who wrote that. The names are views into `arguments`, and the rows
    // belong to the table.
    std::vector<std::pair<std::string_view, OptionRow const*>> given;

    // The files are applied in the order given, so the caller passes the one with the least weight
    // first, the system-wide file before the user's own. An error in any of them ends the parse
    // before the first argument is read.
    for (ConfigFile const& config : configs) {
        if (std::string error = apply_config(parse, config); !error.empty())
            return OptionError { std::move(error) };
    }

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        // The program takes no operands, before "--" or after it.
        if (parse.options_ended || !name.starts_with("-") || name == "-")
            return OptionError { "unexpected argument " + quoted(name) };
        // Tells "--quiet=" from "--quiet": the first has a value, though an empty one, and is
        // refused for a flag.
        std::optional<std::string_view> inline_value;
        if (name.starts_with("--")) {
            // Only names with two dashes are split, so -window-id=5 is looked up whole and is
            // unknown. The cut is at the first equals sign, which leaves later ones in the value:
            // --banner=a=b gives the banner "a=b".
            if (auto const equals = name.find('='); equals != std::string_view::npos) {
                inline_value = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
        }
        OptionRow const* const row = find_option(name);
        if (!row)
            return OptionError { "unknown option " + quoted(arguments[i]) };

        std::string_view value;
        if (row->value.empty()) {
            if (inline_value)
                return OptionError { std::string(name) + " takes no value" };
        } else if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as the value whatever it looks like, even with a dash in
            // front: --banner --help sets the banner to "--help". The increment keeps the loop
            // from reading it again as an option.
            value = arguments[++i];
        } else {
            return OptionError { std::string(name) + " needs a value" };
        }

        if (std::string error = row->read(parse, name, value); !error.empty())
            return OptionError { std::move(error) };
        // Comes before the option is listed and before the checks below, so --help answers even
        // beside options that do not fit together. An unknown option in front of it is still an
        // error, as the arguments are read in order.
        if (parse.finished)
            return *parse.finished;
        // The size now comes from the command line, so the config line noted for it no longer
        // applies. Left in place, it would make check_recording blame the config file for a size
        // typed here.
        if (has_name(*row, "--size") || has_name(*row, "--scale"))
            parse.size_from.clear();
        given.emplace_back(name, row);
    }

    // The host is known for certain only now, since --speed 10 --terminal and --terminal --speed
    // 10 must mean the same.
    unsigned const chosen = host_bit(parse.options.host);
    for (auto const& [name, row] : given) {
        // The set of a program option is 0 and shares no bit with any host, so without the first
        // test "--" would be refused for every host.
        if (row->hosts != program && (row->hosts & chosen) == 0)
            return OptionError { wrong_host(name, row->hosts) };
    }
    // Also waits for the last argument, so that --fullscreen is refused with --root in either
    // order. Like the check above it sees only the command line, and a window size in a config
    // file does not stand in the way of a screen saver run.
    for (auto const& [name, row] : given) {
        bool const own_window_only = has_name(*row, "--fullscreen") || has_name(*row, "--window");
        if (own_window_only && parse.options.window.target != WindowTarget::own)
            return OptionError { std::string(name)
                + " is for a window of the intro's own, not with --root or "
                  "--window-id" };
    }
    // Runs for every host, but an option for headless runs alone has already been refused for the
    // others. Thus --rows 25 without --headless is told that it needs --headless, not that it
    // lacks a suitable file.
    if (std::string error = check_recording(parse.options.headless, given, parse.size_from); !error.empty())
        return OptionError { std::move(error) };
    return parse.options;
}

}  // namespace hosts
