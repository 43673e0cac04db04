// The web page's settings, from the parameters of its address: the page's
// command line. `speed=N|max` and `start-at=N` mean what --speed and the
// start-at batch mean for the other hosts; `speed=0` freezes the picture.
// `banner=`, `credit-line-1=` and `credit-line-2=` are the texts, in UTF-8,
// as --banner and the others take them; `duration=SECONDS` ends the run
// after that long, as --duration does. `embed=1` is for a page in another's
// frame: the picture alone, no full-screen button and no lines of text.
// `filter=crt` is --filter crt's look of scan lines (`filter=sharp` the
// default).
//
// A page cannot refuse to start the way a program can, so a parameter it
// does not understand gives a one-line message to show, and the page runs
// with the defaults.
#pragma once

#include "hosts/common/run_settings.h"
#include "intro/banner_typer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::web {

struct PageSettings {
    // Main-loop iterations per second; 0 holds the picture, nullopt runs
    // the loop flat out.
    std::optional<std::uint32_t> iterations_per_second = hosts::default_iterations_per_second;
    // Iterations run at once, before the first picture.
    std::uint64_t start_at = 0;
    // The banner and the credit lines.
    intro::BannerTexts texts {};
    // The run ends this long after its first picture.
    std::optional<std::chrono::nanoseconds> duration = std::nullopt;
    // speed= was given: it wins over the visitor's wish for reduced motion.
    bool speed_given = false;
    // embed=1.
    bool embed = false;
    // filter=crt: scan lines on the screen picture.
    bool crt = false;

    friend bool operator==(PageSettings const&, PageSettings const&) = default;
};

struct PageParameters {
    PageSettings settings;
    // Empty when every parameter was understood; otherwise one line saying
    // what was not, and `settings` are the defaults.
    std::string message;
};

// Reads the query part of the page's address, with or without its leading
// '?': name=value pairs separated by '&', percent-encoded as a browser
// sends them. A name given twice takes its last value.
PageParameters parse_page_parameters(std::string_view query);

}  // namespace hosts::web
