/*
 * Joins an error's message and place into one string, framed by line ends.
 */
#include "intro/error_report.h"

namespace intro {

std::string format_error_report(display::RunTimeError const& error)
{
    std::string report;
    report += line_end;
    report += error.message();
    report += " in ";
    report += error.place();
    report += line_end;
    return report;
}

}  // namespace intro
