// How a run goes, whichever host shows it: its pace and its length. Every
// host's default pace lives here.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace hosts {

// The pace of a run on a window or a terminal, and the pace at which a
// headless recording plays back.
inline constexpr std::uint32_t default_iterations_per_second = 250;

// The fastest pace --speed and the page's speed= take.
inline constexpr std::uint32_t fastest_iterations_per_second = 100'000'000;
// The most iterations --start-at and the page's start-at= run before the
// first picture.
inline constexpr std::uint64_t largest_start_at = 1'000'000'000;

// The longest --duration: a hundred days.
inline constexpr std::uint64_t longest_duration_seconds = 8'640'000;

// A whole number written in decimal digits alone, at most `largest`, as the
// options and the page's parameters take it.
template<typename Number>
std::optional<Number> parse_number(std::string_view text, Number largest = std::numeric_limits<Number>::max())
{
    Number value {};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size() || value > largest)
        return std::nullopt;
    return value;
}

// A duration as --duration and the page's duration= take it: "30", "2.5",
// "0.125", whole seconds and up to three decimals, more than 0 and at most
// `longest_duration_seconds`.
inline std::optional<std::chrono::nanoseconds> parse_duration(std::string_view text)
{
    std::size_t const point = text.find('.');
    std::string_view const whole = text.substr(0, point);
    std::string_view const fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || whole.size() > 7 || fraction.size() > 3
        || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::uint64_t milliseconds = 0;
    for (char const digit : whole) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        milliseconds = milliseconds * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    for (std::size_t i = 0; i < 3; ++i) {
        char const digit = i < fraction.size() ? fraction[i] : '0';
        if (digit < '0' || digit > '9')
            return std::nullopt;
        milliseconds = milliseconds * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (milliseconds == 0 || milliseconds > longest_duration_seconds * 1000)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

struct RunSettings {
    // Main-loop iterations per second; nullopt runs the loop flat out, and 0
    // holds the picture still (keys still end the run).
    std::optional<std::uint32_t> iterations_per_second = default_iterations_per_second;
    // The run ends after this many iterations.
    std::optional<std::uint64_t> iteration_limit;
    // Iterations run at once, flat out, before the first picture.
    std::uint64_t start_at = 0;
    // Flat out, the picture is also presented after every this many
    // iterations (0: only between the loop's rounds).
    std::uint64_t present_every = 0;
    // The run ends this long after the first picture, as a key would end it.
    std::optional<std::chrono::nanoseconds> duration = std::nullopt;
};

}  // namespace hosts
