// The config file's syntax (see config_file.h): `key = value` lines read
// into the parse through the options table.
#include "hosts/messages/message_text.h"
#include "hosts/program/option_rows.h"

#include <algorithm>
#include <string>

namespace hosts::options_detail {

namespace {

std::string_view trim(std::string_view text)
{
    std::size_t const first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A config line without its comment: from a `#` at its start or after a
// blank, outside double quotes.
std::string_view without_comment(std::string_view line)
{
    bool quoted_part = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char const c = line[i];
        if (c == '"')
            quoted_part = !quoted_part;
        else if (c == '#' && !quoted_part && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

std::optional<bool> config_flag(std::string_view text)
{
    for (std::string_view const yes : { "yes", "true", "on", "1" })
        if (text == yes)
            return true;
    for (std::string_view const no : { "no", "false", "off", "0" })
        if (text == no)
            return false;
    return std::nullopt;
}

}  // namespace

// A UTF-8 byte order mark at the start, which some editors write, is passed
// over.
std::string apply_config(Parse& parse, ConfigFile const& config)
{
    std::string_view rest = config.text;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    for (std::size_t number = 1; !rest.empty(); ++number) {
        std::size_t const end = std::min(rest.find('\n'), rest.size());
        std::string_view const line = trim(without_comment(rest.substr(0, end)));
        rest.remove_prefix(std::min(rest.size(), end + 1));
        auto const failure = [&](std::string const& why) {
            return printable(config.path) + ":" + std::to_string(number) + ": " + why;
        };
        if (line.empty() || line.starts_with('#'))
            continue;
        std::size_t const equals = line.find('=');
        if (equals == std::string_view::npos)
            return failure("expected key = value");
        std::string_view const key = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));
        // "" is an empty value on purpose (an empty credit line).
        bool const quoted_value = value.size() >= 2 && value.front() == '"' && value.back() == '"';
        if (quoted_value)
            value = value.substr(1, value.size() - 2);
        std::string const name = "--" + std::string(key);
        OptionRow const* const row = key.empty() || key.starts_with('-') ? nullptr : find_option(name);
        if (!row)
            return failure("unknown key " + quoted(key));
        if (!row->in_config || row->hosts == program)
            return failure(quoted(key) + " cannot be set in a config file, only on the command line");
        // Settings for other hosts than the chosen one are read all the same
        // (and so checked) but go unused: one file serves every host.
        if (row->value.empty()) {
            std::optional<bool> const on = config_flag(value);
            if (!on)
                return failure(quoted(key) + " is yes or no, not " + quoted(value));
            if (!*on)
                continue;
            value = {};
        } else if (value.empty() && !quoted_value) {
            return failure(quoted(key) + " needs a value");
        }
        if (std::string error = row->read(parse, name, value); !error.empty())
            return failure(error);
        if (has_name(*row, "--size") || has_name(*row, "--scale"))
            parse.size_from = printable(config.path) + ":" + std::to_string(number);
    }
    return {};
}

}  // namespace hosts::options_detail
