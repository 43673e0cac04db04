/*
 * Turns a page's query string into run settings, or into a message saying why it was refused. The
 * parser cuts the query at each '&', splits a pair at its first '=', and only then decodes the two
 * halves, so an encoded '&' or '=' stays part of its value. A repeated name overwrites its earlier
 * value. The first pair refused ends the parse, and what earlier pairs had set is dropped with it.
 */
#include "hosts/web/page_parameters.h"

#include "hosts/common/run_settings.h"
#include "intro/code_page_437.h"

namespace hosts::web {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; the caller tests for that before it
// computes a byte.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes the form encoding of a query: '+' is a space, %XX a byte. A '%'
// without two hex digits stays as it is, as browsers leave it.
std::string decoded(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '+') {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The output is not scanned again, so
            // "%2541" becomes "%41" and stops there.
            result += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            result += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            // Skips the two digits; the loop's own step passes the '%'.
            i += 2;
        } else {
            result += c;
        }
    }
    return result;
}

// What a browser shows of a value in the message: printable ASCII, at most
// a few dozen characters, so the message stays one line.
std::string shown(std::string_view text)
{
    constexpr std::size_t longest = 40;
    std::string result;
    for (char const c : text.substr(0, longest))
        result += (c >= ' ' && c <= '~') ? c : '?';
    if (text.size() > longest)
        result += "...";
    return result;
}

}  // namespace

PageParameters parse_page_parameters(std::string_view query)
{
    if (query.starts_with('?'))
        query.remove_prefix(1);
    PageParameters result;
    // Builds a fresh result rather than changing the one being filled, so no half-applied settings
    // leave with a message.
    auto const refuse = [](std::string message) {
        return PageParameters { .settings = {}, .message = std::move(message) + "; running with the defaults" };
    };
    while (!query.empty()) {
        std::size_t const amp = query.find('&');
        std::string_view const pair = query.substr(0, amp);
        // The test for npos is needed: npos + 1 wraps to 0, which would give the whole query back
        // and loop forever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Lets "a=1&&b=2" and a trailing '&' through.
        if (pair.empty())
            continue;
        std::size_t const equals = pair.find('=');
        std::string const name = decoded(pair.substr(0, equals));
        // Only a missing '=' is refused here; "speed=" goes on with an empty value to that
        // parameter's own check.
        if (equals == std::string_view::npos)
            return refuse("'" + shown(name) + "' needs a value (" + shown(name) + "=...)");
        std::string const value = decoded(pair.substr(equals + 1));
        if (name == "speed") {
            result.settings.speed_given = true;
            if (value == "max") {
                // No value stands for max, which keeps it distinct from a pace of 0.
                result.settings.iterations_per_second = std::nullopt;
            } else if (auto const pace = parse_number<std::uint32_t>(value, hosts::fastest_iterations_per_second)) {
                result.settings.iterations_per_second = *pace;
            } else {
                return refuse("invalid speed '" + shown(value) + "' (expected iterations per second, 0 to "
                    + std::to_string(hosts::fastest_iterations_per_second) + ", or max)");
            }
        } else if (name == "start-at") {
            if (auto const count = parse_number<std::uint64_t>(value, hosts::largest_start_at))
                result.settings.start_at = *count;
            else
                return refuse("invalid start-at '" + shown(value) + "' (expected iterations, 0 to "
                    + std::to_string(hosts::largest_start_at) + ")");
        } else if (name == "duration") {
            if (auto const duration = hosts::parse_duration(value))
                result.settings.duration = *duration;
            else
                return refuse("invalid duration '" + shown(value) + "' (expected seconds, more than 0 and at most "
                    + std::to_string(hosts::longest_duration_seconds) + ")");
        } else if (name == "banner" || name == "credit-line-1" || name == "credit-line-2") {
            bool const banner = name == "banner";
            intro::TextConversion converted = intro::convert_utf8_text(value, banner ? 1 : 0, intro::longest_text);
            if (!converted.refusal.empty())
                return refuse(name + ": the text " + converted.refusal);
            // A reference into the result, so the assignment below writes straight to the chosen
            // text.
            intro::BannerTexts& texts = result.settings.texts;
            (banner                           ? texts.banner
                    : name == "credit-line-1" ? texts.credit_line_1
                                              : texts.credit_line_2)
                = converted.text;
        } else if (name == "filter") {
            if (value != "sharp" && value != "crt")
                return refuse("invalid filter '" + shown(value) + "' (expected sharp or crt)");
            result.settings.crt = value == "crt";
        } else if (name == "embed") {
            if (value != "0" && value != "1")
                return refuse("invalid embed '" + shown(value) + "' (expected 0 or 1)");
            result.settings.embed = value == "1";
        } else {
            // One unknown name refuses the whole query, even when every other pair is valid.
            return refuse("unknown parameter '" + shown(name)
                + "' (the page takes speed, start-at, duration, banner, credit-line-1, credit-line-2, filter and "
                  "embed)");
        }
    }
    return result;
}

}  // namespace hosts::web
