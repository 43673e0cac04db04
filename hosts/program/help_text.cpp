// The --help text, laid out from the options table: the options grouped
// by the hosts that take them, each option's help wrapped into a column.
#include "hosts/program/option_rows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace hosts::options_detail {

namespace {

// Builds a section's heading from its host bits, in a fixed order. An empty result tells
// make_usage to print no heading.
std::string section_heading(unsigned hosts)
{
    if (hosts == program)
        return {};
    if (hosts == every_host)
        return "Every host:";
    std::vector<std::string> names;
    if (hosts & window)
        names.emplace_back("window");
    if (hosts & terminal)
        names.emplace_back("terminal");
    if (hosts & headless)
        names.emplace_back("headless");
    std::string heading = join(names) + ":";
    // Capitalises the first name, 'w' to 'W' for instance. This needs a lower-case letter there,
    // so the mask must hold at least one of the three host bits.
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    return heading;
}

constexpr std::size_t help_column = 25;
constexpr std::size_t line_width = 78;
// Stands for a space while the help is split at real spaces; it becomes one only when its word has
// been placed on a line.
constexpr char unbroken_space = '\x1f';

// One option's lines of help: its names and value, then its help wrapped
// into the column to the right.
void append_option_help(std::string& out, OptionRow const& row, Options const& defaults)
{
    std::string left = "  " + std::string(row.names);
    if (!row.value.empty())
        left += " " + std::string(row.value);
    std::string help(row.help);
    // The default stays on one line: its spaces do not break.
    if (row.shown_default)
        help += " (default" + std::string(1, unbroken_space) + row.shown_default(defaults) + ")";

    std::string line = left;
    // Names and value of up to 24 characters share their line with the help, which leaves at least
    // one blank before column 25. From 25 characters on they get a line of their own.
    if (line.size() + 1 > help_column) {
        out += line + "\n";
        line.clear();
    }
    line.resize(help_column, ' ');
    std::size_t words_on_line = 0;
    std::string_view rest = help;
    while (!rest.empty()) {
        std::size_t const space = rest.find(' ');
        std::string_view const word = rest.substr(0, space);
        // The last word has no space after it. Without this case npos + 1 would wrap round to 0
        // and the same word would come back for ever.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        // A line may be filled to exactly 78 characters: after 70, a word of 7 still fits and one
        // of 8 moves down. The count of words lets a word wider than the column stand whole on its
        // own line, with no blank line before it.
        if (words_on_line > 0 && line.size() + 1 + word.size() > line_width) {
            out += line + "\n";
            line.assign(help_column, ' ');
            words_on_line = 0;
        }
        if (words_on_line > 0)
            line += ' ';
        for (char const c : word)
            line += c == unbroken_space ? ' ' : c;
        ++words_on_line;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // waiting here.
    out += line + "\n";
}

}  // namespace

std::string make_usage()
{
    std::string out = "Usage: bbs-intro [OPTION]...\n"
                      "Shows the BBS advertisement intro until a key is pressed.\n"
                      "\n"
                      "With no options the intro runs in a window (or, where no window can be\n"
                      "opened and standard output is a terminal, in the terminal).\n";
    // Options as they are before any config file or command line is read, so the help shows the
    // built-in defaults.
    Options const defaults;
    std::vector<unsigned> sections;
    for (OptionRow const& row : option_rows()) {
        // Sections are told apart by their exact set of hosts and come in the order in which the
        // table first uses each set. Rows of one section need not stand together in the table, but
        // moving a row can reorder the sections.
        if (std::find(sections.begin(), sections.end(), row.hosts) == sections.end())
            sections.push_back(row.hosts);
    }
    for (unsigned const section : sections) {
        out += "\n";
        if (std::string const heading = section_heading(section); !heading.empty())
            out += heading + "\n";
        for (OptionRow const& row : option_rows()) {
            if (row.hosts == section)
                append_option_help(out, row, defaults);
        }
    }
    out += "\n"
           "Any key that the PC reports ends the intro; Shift, Ctrl or Alt alone do not.\n"
           "Standard input redirected from a file or a pipe ends it at the first poll.\n"
           "\n"
           "Exit status:\n"
           "  0      the intro ended the normal way: a key, redirected input running\n"
           "         out, the window closed, the end of a --duration, a caller's\n"
           "         minutes running out or the caller hanging up\n"
           "  1      a run-time error ended it (its report is on standard output), a\n"
           "         file, the help or the version could not be written, or the intro\n"
           "         could not be shown to a caller (a drop file's handle that cannot\n"
           "         be used)\n"
           "  2      bad usage: an unknown option or argument, a bad value, options\n"
           "         that do not go together, a text that cannot be shown, an error\n"
           "         in the config file or the drop file\n"
           "  128+N  signal N ended it (130 for SIGINT, 143 for SIGTERM), after the\n"
           "         display was given back and any files were written\n";
    return out;
}

}  // namespace hosts::options_detail

namespace hosts {

std::string const& usage_text()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // good for callers that hold on to it.
    static std::string const usage = options_detail::make_usage();
    return usage;
}

}  // namespace hosts
